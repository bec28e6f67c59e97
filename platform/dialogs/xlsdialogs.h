/* The controls' dialogs on GTK 3, loaded by the control libraries only when
 * they show one (so that the libraries themselves do not need GTK). Texts are
 * UTF-8. Each function returns -1 when no display can be opened. */
#ifndef XLSDIALOGS_H
#define XLSDIALOGS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The About box: modal, centred on the screen; OK or Escape closes it. Returns 1. */
int XlsDialogsAbout(const char* title, const char* product, const char* version, const char* publisher);

/* The converter control's "FileName" property page over three names (each a
 * buffer of size bytes, UTF-8, changed in place on Apply or OK); focus is the
 * item (1000, 1001, 1002) whose box gets the focus with its text selected.
 * Returns the number of times the names were applied (0 when cancelled). */
int XlsDialogsFileNamePage(char* xlsName, char* oldName, char* fieldName, int size, int focus);

/* A message box with an OK button only, modal, owned by this process's window
 * that has the focus (centred on the screen when none has). Returns 1. */
int XlsDialogsMessage(const char* title, const char* text);

typedef int (*XlsDialogsAboutFunction)(const char*, const char*, const char*, const char*);
typedef int (*XlsDialogsFileNamePageFunction)(char*, char*, char*, int, int);
typedef int (*XlsDialogsMessageFunction)(const char*, const char*);

#ifdef __cplusplus
}
#endif

#endif /* XLSDIALOGS_H */
