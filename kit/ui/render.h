#pragma once
// Drawing with Cairo and Pango: colours, borders, pictures (with source, dest and nine-slice
// corners) and text in the layouts' fonts.
#include <cairo.h>
#include <pango/pango.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/types.h"

// Text styles (the classic DrawText flags).
constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
               DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20,
               DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000;

struct TFontInfo {
  std::wstring name;
  int size = 12;  // pixels
  bool bold = false, underline = false, italic = false;
  PangoFontDescription* desc = nullptr;
  int height = 0;  // line height in pixels
  TFontInfo() = default;
  TFontInfo(const TFontInfo&) = delete;
  TFontInfo& operator=(const TFontInfo&) = delete;
  ~TFontInfo();
};
std::unique_ptr<TFontInfo> MakeFont(const std::wstring& name, int size, bool bold, bool underline,
                                    bool italic);

// A decoded picture; animated GIFs carry their frames and delays.
struct TImageInfo {
  cairo_surface_t* surface = nullptr;  // the first frame
  int width = 0, height = 0;
  std::vector<cairo_surface_t*> frames;
  std::vector<int> delaysMs;
  TImageInfo() = default;
  TImageInfo(const TImageInfo&) = delete;
  TImageInfo& operator=(const TImageInfo&) = delete;
  ~TImageInfo();
};
// Decodes PNG, JPEG, GIF, BMP...; nullptr if the bytes are not a picture.
std::shared_ptr<TImageInfo> DecodeImage(const std::string& bytes);

// The fonts and pictures of a window's skin, which drawing takes by their ids and names (the paint
// manager holds them).
class SkinResources {
 public:
  virtual const TFontInfo* GetFontInfo(int id) const = 0;
  // Null when the skin has no such picture.
  virtual const TImageInfo* GetImage(const std::wstring& name) = 0;

 protected:
  ~SkinResources() = default;
};

// The font of text drawn without a skin, or with a font id the skin does not define.
const TFontInfo* FallbackFont();

// A parsed image attribute: "file='x' source='..' dest='..' corner='..'" or a bare name.
struct TDrawInfo {
  std::wstring file;
  RECT source{};
  RECT dest{};
  RECT corner{};
  bool hasSource = false, hasDest = false;
  int fade = 255;
  bool hole = false, xtiled = false, ytiled = false;
  static TDrawInfo Parse(const std::wstring& value);
};

class CRenderEngine {
 public:
  static void SetColor(cairo_t* cr, DWORD argb);
  static void DrawColor(cairo_t* cr, const RECT& rc, DWORD argb);
  static void RoundRectPath(cairo_t* cr, const RECT& rc, int rx, int ry);
  static void DrawBorder(cairo_t* cr, const RECT& rc, int size, DWORD argb, SIZE round);
  // Draws image into rcItem as the attribute says; false when the picture cannot be found.
  static bool DrawImageString(cairo_t* cr, SkinResources* skin, const RECT& rcItem,
                              const std::wstring& image);
  static void DrawImage(cairo_t* cr, cairo_surface_t* image, const RECT& dest, const RECT& source,
                        const RECT& corner, int fade);
  static void DrawText(cairo_t* cr, SkinResources* skin, const RECT& rc, const std::wstring& text,
                       DWORD color, int font, UINT style);
  // The text as DrawText shows it in rc: cut by DT_END_ELLIPSIS, the part kept followed by "…".
  static std::wstring GetDrawnText(SkinResources* skin, const RECT& rc, const std::wstring& text, int font,
                                   UINT style);
  // Size of the text in the font; with DT_WORDBREAK the width is limited to maxWidth.
  static SIZE GetTextSize(SkinResources* skin, const std::wstring& text, int font, UINT style,
                          int maxWidth = 0);
};
