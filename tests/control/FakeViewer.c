/* A stand-in for the viewer module in the bridge tests: which copy answered
 * shows in the result. */
#ifndef FAKE_VIEWER_MARK
#define FAKE_VIEWER_MARK 0
#endif

__attribute__((visibility("default"))) int _ViewPutZoom(void* window, int zoom) {
    (void)window;
    return FAKE_VIEWER_MARK * 1000 + zoom;
}
