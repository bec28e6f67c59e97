#pragma once
// The modules the View and Conv functions load on first use, and where the
// viewer is looked for.
#include <string>
#include <vector>

namespace control::bridges {

// The places tried for the viewer, in order: the configured directory
// (XLSQRB2_NAVIGATOR, else "Navigator" in $XDG_CONFIG_HOME/xlsqrb2/config,
// else in /etc/xlsqrb2/config), the directory of this library, the bare name.
std::vector<std::string> viewerCandidates();
// "Navigator=DIR" out of a configuration file's text; empty when absent.
std::string navigatorFrom(const std::string& configText);

// For tests: the file names looked for, successful loads so far, and
// forgetting the handles (the modules stay loaded).
void setModuleNames(const std::string& viewer, const std::string& converter);
int viewerLoads();
void forgetModules();

}  // namespace control::bridges
