// The working commands of quarn-viz: the options each one runs with and its
// entry point, returning the exit status. main.cc binds the flags to the
// fields.
#ifndef QUARN_VIZ_OPTIONS_H_
#define QUARN_VIZ_OPTIONS_H_

#include <cstdint>
#include <string>

namespace quarn::viz {

struct RenderOptions {
  std::string bundle;           // bundle directory to render
  std::string out;              // output HTML path; empty: <bundle>/index.html
  bool offline = false;         // inline the graph libraries instead of the CDN
  std::string lang = "en";      // UI-chrome language code
  std::string theme = "system"; // initial theme: light, dark or system
  std::string title;            // page title; empty: derived from the bundle
  bool inline_all = false;      // always inline every concept body
  int64_t threshold = 0;        // concept count above which bodies go lazy (0 = default)
  std::string diff;             // older bundle to diff against
  std::string bundles;          // comma-separated bundles to federate
  std::string author;           // catalog author name
  std::string author_url;       // catalog author URL
  bool no_attribution = false;  // hide the attribution badge
};

struct CoverageOptions {
  std::string bundle;  // bundle directory to scan
  double min = 0;      // minimum enriched percentage (0 = no gate)
  bool json = false;   // report as JSON instead of text
};

int Render(const RenderOptions& options);
int Coverage(const CoverageOptions& options);

}  // namespace quarn::viz

#endif  // QUARN_VIZ_OPTIONS_H_
