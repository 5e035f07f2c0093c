// skinview [--package client|updater | --zip FILE] LAYOUT OUT.png
// Renders one layout of a skin package headless into a PNG of the window's layout size.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/ui/render_window.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"

namespace {

// A window whose layout file is chosen at run time. The base class asks for the skin through these
// overrides, so they decide what Create builds.
class LayoutWnd : public WindowImplBase {
 public:
  explicit LayoutWnd(std::wstring layout) : m_layout(std::move(layout)) {}
  const wchar_t* GetWindowClassName() const override { return L"SkinView"; }
  std::wstring GetSkinFile() override { return m_layout; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  // The same number as in the package calls in main; the two must change together, or the window
  // would look for its layout under another ID than the selected package.
  int GetResourceID() const override { return 129; }
  // The programs' own controls (the avatar...) stand in as plain controls: same place, same
  // background picture.
  CControlUI* CreateControl(const wchar_t*) override { return new CControlUI(); }

 private:
  std::wstring m_layout;
};

// Returns the exit code for a wrong command line, so main can end with it directly; failures after
// parsing return 1.
int Usage() {
  std::fprintf(stderr, "usage: skinview [--package client|updater | --zip FILE] LAYOUT OUT.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string package = "client", zipFile, layout, out;
  for (int i = 1; i < argc; ++i) {
    // An option takes the next argument as its value. As the last argument it has none, fails the
    // bounds test and ends in the branch for unknown options, which prints the usage.
    if (std::strcmp(argv[i], "--package") == 0 && i + 1 < argc) package = argv[++i];
    else if (std::strcmp(argv[i], "--zip") == 0 && i + 1 < argc) zipFile = argv[++i];
    else if (argv[i][0] == '-') return Usage();
    else if (layout.empty()) layout = argv[i];
    else if (out.empty()) out = argv[i];
    else return Usage();
  }
  if (layout.empty() || out.empty()) return Usage();

  static std::string zipBytes;  // the package reads it in place for the whole run
  // A package given as a file takes precedence over --package: the name is replaced by "file",
  // under which the bytes are registered and then selected.
  if (!zipFile.empty()) {
    std::ifstream in(zipFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "skinview: cannot read %s\n", zipFile.c_str());
      return 1;
    }
    zipBytes.assign(std::istreambuf_iterator<char>(in), {});
    package = "file";
    // Only a pointer to the bytes is passed, so zipBytes must not be changed after this call.
    RegisterEmbeddedPackage(129, package.c_str(), reinterpret_cast<const unsigned char*>(zipBytes.data()),
                            zipBytes.size());
  }
  // Selection comes first, since the lookup takes only the ID and no package name. This has to
  // succeed before the window is created, which reads its layout from the package.
  if (!SelectEmbeddedPackage(129, package) || !FindEmbeddedPackage(129)) {
    std::fprintf(stderr, "skinview: no %s skin package in this build\n", package.c_str());
    return 1;
  }
  // The headless backend must be set up before the first window is made.
  InitUI(UiBackendKind::Headless);
  LayoutWnd wnd(Utf8ToWide(layout));
  // No size is passed, so the window's size has to come from the layout.
  if (!wnd.Create(nullptr, L"skinview", WS_POPUP, 0)) {
    std::fprintf(stderr, "skinview: %s could not be built\n", layout.c_str());
    return 1;
  }
  RECT rc;
  GetClientRect(wnd, &rc);
  // An empty rectangle means that the layout set no size and there would be nothing to draw.
  if (rc.IsEmpty()) {
    std::fprintf(stderr, "skinview: %s gives the window no size\n", layout.c_str());
    return 1;
  }
  if (!RenderWindowToPng(wnd, out)) {
    std::fprintf(stderr, "skinview: cannot write %s\n", out.c_str());
    return 1;
  }
  // A client rectangle starts at 0, 0, so right and bottom are the width and height of the
  // picture.
  std::printf("%s: %d x %d\n", out.c_str(), rc.right, rc.bottom);
  return 0;
}
