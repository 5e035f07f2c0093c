/*
 * Turns the layouts' fonts, pictures and drawing attributes into Pango and Cairo calls. Pictures
 * are decoded once into premultiplied Cairo surfaces; an attribute string is parsed into a
 * TDrawInfo, its picture is looked up in the skin, and DrawImage scales it in one piece or nine.
 * Drawing, measuring and reading back text share SetupLayout, so wrapping and ellipsis follow the
 * same rules in each. Measuring works without a Cairo context, through one shared Pango context.
 */
#include "kit/ui/render.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "kit/ui/attributes.h"
#include "kit/win/encoding.h"

namespace {

// The layouts name Windows faces; every Chinese face maps to the installed CJK family.
std::string MapFontFamily(const std::wstring& name) {
  static const wchar_t* const cjk[] = {L"微软雅黑", L"Microsoft YaHei", L"宋体", L"SimSun",
                                       L"黑体", L"SimHei", L"新宋体", L"NSimSun"};
  // The match is exact, including case; a name not in the table is used as it stands.
  for (const wchar_t* face : cjk)
    if (name == face) return "Noto Sans CJK SC";
  if (name.empty()) return "Noto Sans CJK SC";
  // Pango reads this as a list of families: "Arial" becomes "Arial,Noto Sans CJK SC", and glyphs
  // missing from the first are sought in the second.
  return WideToUtf8(name) + ",Noto Sans CJK SC";
}

// Made at first use and kept for the life of the process, so callers must not unref it.
PangoContext* MeasureContext() {
  static PangoContext* context =
      pango_font_map_create_context(pango_cairo_font_map_get_default());
  return context;
}

// Converts GdkPixbuf's byte-ordered RGB or RGBA with straight alpha into Cairo's 32-bit words with
// premultiplied alpha. The caller owns the new surface. Each side has its own row stride, since
// rows may be padded.
cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf) {
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  const int dstStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const guchar* s = src + y * srcStride;
    auto* d = reinterpret_cast<std::uint32_t*>(dst + y * dstStride);
    for (int x = 0; x < w; ++x, s += channels) {
      // A picture without an alpha channel counts as opaque.
      const unsigned a = channels == 4 ? s[3] : 255;
      // Cairo expects colours already multiplied by alpha: red 200 at alpha 128 is stored as 200 *
      // 128 / 255 = 100.
      const unsigned r = s[0] * a / 255, g = s[1] * a / 255, b = s[2] * a / 255;
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // Cairo must be told that the pixels were written directly, or it may go on using what it held
  // before.
  cairo_surface_mark_dirty(surface);
  return surface;
}

// Applies font, text and style to a layout. A width is set only for text that wraps or is cut with
// an ellipsis; otherwise it stays at Pango's default of -1, which DrawText takes as the sign to
// align the text itself.
void SetupLayout(PangoLayout* layout, SkinResources* skin, const std::wstring& text, int font,
                 UINT style, int width, int height) {
  const TFontInfo* info = skin ? skin->GetFontInfo(font) : FallbackFont();
  std::string utf8 = WideToUtf8(text);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  pango_layout_set_font_description(layout, info->desc);
  PangoAttrList* attrs = pango_attr_list_new();
  if (info->underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  // DT_SINGLELINE wins over DT_WORDBREAK. In single-paragraph mode line breaks in the text do not
  // start new lines.
  const bool multi = (style & DT_WORDBREAK) && !(style & DT_SINGLELINE);
  pango_layout_set_single_paragraph_mode(layout, !multi);
  if (width > 0 && (multi || (style & DT_END_ELLIPSIS))) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (style & DT_END_ELLIPSIS) {
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      // Lets the ellipsis come after as many wrapped lines as fit the height; by default Pango
      // would cut each paragraph to one line.
      if (multi && height > 0) pango_layout_set_height(layout, height * PANGO_SCALE);
    }
    pango_layout_set_alignment(layout, (style & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                       : (style & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                            : PANGO_ALIGN_LEFT);
  }
}

}  // namespace

TFontInfo::~TFontInfo() {
  if (desc) pango_font_description_free(desc);
}

const TFontInfo* FallbackFont() {
  // Built once and owned here, so the pointer stays valid while the program runs.
  static std::unique_ptr<TFontInfo> font = MakeFont(L"微软雅黑", 12, false, false, false);
  return font.get();
}

std::unique_ptr<TFontInfo> MakeFont(const std::wstring& name, int size, bool bold, bool underline,
                                    bool italic) {
  auto font = std::make_unique<TFontInfo>();
  font->name = name;
  // A size of zero or less falls back to 12.
  font->size = size > 0 ? size : 12;
  font->bold = bold;
  font->underline = underline;
  font->italic = italic;
  font->desc = pango_font_description_new();
  pango_font_description_set_family(font->desc, MapFontFamily(name).c_str());
  // An absolute size is in device units rather than points, so the screen's DPI does not change
  // it.
  pango_font_description_set_absolute_size(font->desc, font->size * PANGO_SCALE);
  pango_font_description_set_weight(font->desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(font->desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  PangoFontMetrics* metrics = pango_context_get_metrics(MeasureContext(), font->desc, nullptr);
  // Rounded up so that a line is not cut: an ascent of 11.3 and a descent of 3.1 give 15 pixels.
  font->height = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) +
                                   pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  return font;
}

TImageInfo::~TImageInfo() {
  // The surface field is only another pointer to the first frame, so destroying it as well would
  // free that frame twice.
  for (cairo_surface_t* s : frames) cairo_surface_destroy(s);
}

// Feeds all the bytes through a loader and copies the result into surfaces, one for a still
// picture and one per frame for an animation. Frames and delays are always added in pairs, so
// their indexes match.
std::shared_ptr<TImageInfo> DecodeImage(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                    bytes.size(), nullptr);
  // The close stands before "&& ok" so that it runs even after a failed write; a loader has to be
  // closed before its last reference goes.
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  // The animation belongs to the loader, which is therefore released only after the frames are
  // copied.
  GdkPixbufAnimation* animation = ok ? gdk_pixbuf_loader_get_animation(loader) : nullptr;
  if (!animation) {
    g_object_unref(loader);
    return nullptr;
  }
  auto image = std::make_shared<TImageInfo>();
  if (gdk_pixbuf_animation_is_static_image(animation)) {
    image->frames.push_back(SurfaceFromPixbuf(gdk_pixbuf_animation_get_static_image(animation)));
    image->delaysMs.push_back(0);
  } else {
    // Walk the animation on a virtual clock, one frame per step, until it shows the first
    // frame again (GdkPixbuf may reuse one picture for all frames, so compare the pixels).
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal clock{0, 0};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &clock);
    auto pixels = [](GdkPixbuf* p) {
      return std::string(reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(p)),
                         gdk_pixbuf_get_byte_length(p));
    };
    const std::string first = pixels(gdk_pixbuf_animation_iter_get_pixbuf(iter));
    // The cap ends the walk for an animation whose first picture does not come round again within
    // 256 steps.
    for (int i = 0; i < 256; ++i) {
      GdkPixbuf* frame = gdk_pixbuf_animation_iter_get_pixbuf(iter);
      if (i > 0 && pixels(frame) == first) break;
      const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
      image->frames.push_back(SurfaceFromPixbuf(frame));
      // A negative delay means the frame stays for good: it is stored as 0 and ends the walk.
      // Others are raised to at least 20 ms, so 10 becomes 20 and the clock moves on by 20000
      // microseconds.
      image->delaysMs.push_back(delay < 0 ? 0 : std::max(delay, 20));
      if (delay < 0) break;
      g_time_val_add(&clock, std::max(delay, 20) * 1000L);
      gdk_pixbuf_animation_iter_advance(iter, &clock);
    }
    g_object_unref(iter);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  image->surface = image->frames.front();
  image->width = cairo_image_surface_get_width(image->surface);
  image->height = cairo_image_surface_get_height(image->surface);
  g_object_unref(loader);
  return image;
}

// A value without any name='value' pairs is taken whole as the file name. Unknown names are
// skipped, and fields not mentioned keep their defaults.
TDrawInfo TDrawInfo::Parse(const std::wstring& value) {
  TDrawInfo info;
  auto pairs = kitui::ParseAttributeList(value);
  if (pairs.empty()) {
    info.file = value;
    return info;
  }
  for (auto& [name, v] : pairs) {
    if (name == L"file" || name == L"res") info.file = v;
    else if (name == L"source") info.source = kitui::ParseRect(v), info.hasSource = true;
    else if (name == L"dest") info.dest = kitui::ParseRect(v), info.hasDest = true;
    else if (name == L"corner") info.corner = kitui::ParseRect(v);
    else if (name == L"fade") info.fade = kitui::ParseInt(v);
    else if (name == L"hole") info.hole = kitui::ParseBool(v);
    else if (name == L"xtiled") info.xtiled = kitui::ParseBool(v);
    else if (name == L"ytiled") info.ytiled = kitui::ParseBool(v);
  }
  return info;
}

void CRenderEngine::SetColor(cairo_t* cr, DWORD argb) {
  // The bytes are alpha, red, green, blue from the top: 0x80FF0000 is full red at alpha 128 / 255,
  // about one half.
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

void CRenderEngine::DrawColor(cairo_t* cr, const RECT& rc, DWORD argb) {
  if ((argb >> 24) == 0 || rc.IsEmpty()) return;
  SetColor(cr, argb);
  cairo_rectangle(cr, rc.left, rc.top, rc.Width(), rc.Height());
  cairo_fill(cr);
}

void CRenderEngine::RoundRectPath(cairo_t* cr, const RECT& rc, int rx, int ry) {
  // The roundings are diameters, and the larger serves both directions. The radius is capped at
  // half of each side so that arcs cannot overlap: roundings 10 and 6 on a 100x8 rectangle give
  // min(5, 50, 4) = 4.
  const double r = std::min({static_cast<double>(std::max(rx, ry)) / 2.0, rc.Width() / 2.0,
                             rc.Height() / 2.0});
  if (r <= 0) {
    cairo_rectangle(cr, rc.left, rc.top, rc.Width(), rc.Height());
    return;
  }
  const double l = rc.left, t = rc.top, rr = rc.right, b = rc.bottom;
  // A new sub-path keeps Cairo from drawing a line from the current point to the first arc. The
  // arcs then run clockwise from the top right, and Cairo joins them with the straight sides.
  cairo_new_sub_path(cr);
  cairo_arc(cr, rr - r, t + r, r, -M_PI / 2, 0);
  cairo_arc(cr, rr - r, b - r, r, 0, M_PI / 2);
  cairo_arc(cr, l + r, b - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, l + r, t + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void CRenderEngine::DrawBorder(cairo_t* cr, const RECT& rc, int size, DWORD argb, SIZE round) {
  if (size <= 0 || (argb >> 24) == 0) return;
  SetColor(cr, argb);
  cairo_set_line_width(cr, size);
  // A stroke is centred on its path, so the path is moved in by half the width to keep the border
  // inside the rectangle. Size 2 on 0..100 puts it at 1..99, covering 0..2 and 98..100. The half
  // goes into the translation because RECT holds whole numbers.
  const double half = size / 2.0;
  RECT inner = rc;
  cairo_save(cr);
  cairo_translate(cr, half, half);
  inner.right -= size;
  inner.bottom -= size;
  RoundRectPath(cr, inner, round.cx, round.cy);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CRenderEngine::DrawImage(cairo_t* cr, cairo_surface_t* image, const RECT& dest,
                              const RECT& source, const RECT& corner, int fade) {
  if (dest.IsEmpty() || source.IsEmpty()) return;
  // Scales one source rectangle onto one destination rectangle; empty ones are skipped, so a
  // zero-width corner column draws nothing.
  auto piece = [&](RECT d, RECT s) {
    if (d.IsEmpty() || s.IsEmpty()) return;
    // The sub-surface confines sampling to this piece: with EXTEND_PAD, smoothing at its edges
    // repeats its own pixels instead of mixing in those of the neighbouring piece.
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(image, s.left, s.top, s.Width(), s.Height());
    cairo_save(cr);
    cairo_rectangle(cr, d.left, d.top, d.Width(), d.Height());
    cairo_clip(cr);
    cairo_translate(cr, d.left, d.top);
    cairo_scale(cr, static_cast<double>(d.Width()) / s.Width(),
                static_cast<double>(d.Height()) / s.Height());
    cairo_set_source_surface(cr, sub, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    const bool same = d.Width() == s.Width() && d.Height() == s.Height();
    // Unscaled pieces are copied pixel for pixel, without smoothing.
    cairo_pattern_set_filter(pattern, same ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    if (fade < 255) cairo_paint_with_alpha(cr, std::max(fade, 0) / 255.0);
    else cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(sub);
  };
  const RECT& c = corner;
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
    piece(dest, source);
    return;
  }
  // Four cut lines per axis make nine pieces. With corners of 10, a destination of 0..100 is cut
  // at 0, 10, 90, 100 and a source of 0..30 at 0, 10, 20, 30: the corners keep their size and the
  // middle stretches from 10 to 80.
  const int dx[4] = {dest.left, dest.left + c.left, dest.right - c.right, dest.right};
  const int dy[4] = {dest.top, dest.top + c.top, dest.bottom - c.bottom, dest.bottom};
  const int sx[4] = {source.left, source.left + c.left, source.right - c.right, source.right};
  const int sy[4] = {source.top, source.top + c.top, source.bottom - c.bottom, source.bottom};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      piece({dx[col], dy[row], dx[col + 1], dy[row + 1]}, {sx[col], sy[row], sx[col + 1], sy[row + 1]});
}

bool CRenderEngine::DrawImageString(cairo_t* cr, SkinResources* skin, const RECT& rcItem,
                                    const std::wstring& image) {
  if (image.empty() || !skin) return false;
  TDrawInfo info = TDrawInfo::Parse(image);
  const TImageInfo* data = skin->GetImage(info.file);
  if (!data) return false;
  RECT source = info.hasSource ? info.source : RECT{0, 0, data->width, data->height};
  // A source reaching past the picture is trimmed to it, so no pixels outside are asked for.
  source.right = std::min(source.right, data->width);
  source.bottom = std::min(source.bottom, data->height);
  RECT dest = rcItem;
  if (info.hasDest) {
    // The dest attribute counts from the item's top left and is trimmed at its right and bottom.
    // For an item at 10..110, a dest right of 120 gives 130, trimmed to 110; the source is
    // unchanged, so the picture is squeezed and not cropped.
    dest = {rcItem.left + info.dest.left, rcItem.top + info.dest.top, rcItem.left + info.dest.right,
            rcItem.top + info.dest.bottom};
    dest.right = std::min(dest.right, rcItem.right);
    dest.bottom = std::min(dest.bottom, rcItem.bottom);
  }
  DrawImage(cr, data->surface, dest, source, info.corner, info.fade);
  return true;
}

void CRenderEngine::DrawText(cairo_t* cr, SkinResources* skin, const RECT& rc,
                             const std::wstring& text, DWORD color, int font, UINT style) {
  if (text.empty() || rc.IsEmpty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  SetupLayout(layout, skin, text, font, style, rc.Width(), rc.Height());
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  int x = rc.left;
  // Without a layout width Pango has nothing to align against, so the line is placed by its
  // measured width. With one, Pango aligns inside it and x stays at the left edge.
  if (pango_layout_get_width(layout) < 0) {
    if (style & DT_CENTER) x = rc.left + (rc.Width() - w) / 2;
    else if (style & DT_RIGHT) x = rc.right - w;
  }
  int y = rc.top;
  // Text 16 high in a rectangle 40 high starts 12 below its top.
  if (style & DT_VCENTER) y = rc.top + (rc.Height() - h) / 2;
  else if (style & DT_BOTTOM) y = rc.bottom - h;
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, rc.Width(), rc.Height());
  cairo_clip(cr);
  // Text is painted opaque whatever alpha the colour carries, so 0x00123456 is visible here,
  // though DrawColor would skip it.
  SetColor(cr, color | 0xFF000000u);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

// Lays the text out as DrawText does and reads back from the layout where the ellipsis fell. Text
// that fits is returned unchanged, and an empty text or rectangle gives an empty string.
std::wstring CRenderEngine::GetDrawnText(SkinResources* skin, const RECT& rc, const std::wstring& text, int font,
                                         UINT style) {
  if (text.empty() || rc.IsEmpty()) return {};
  PangoLayout* layout = pango_layout_new(MeasureContext());
  SetupLayout(layout, skin, text, font, style, rc.Width(), rc.Height());
  std::wstring drawn = text;
  if (pango_layout_is_ellipsized(layout)) {
    // The ellipsis run stands in for the text it hides, which runs from its offset to the end.
    const std::string utf8 = WideToUtf8(text);
    int hiddenFrom = static_cast<int>(utf8.size());
    for (GSList* run = pango_layout_get_line_readonly(layout, 0)->runs; run; run = run->next)
      hiddenFrom = static_cast<PangoGlyphItem*>(run->data)->item->offset;
    drawn = Utf8ToWide(utf8.substr(0, hiddenFrom)) + L"…";
  }
  g_object_unref(layout);
  return drawn;
}

SIZE CRenderEngine::GetTextSize(SkinResources* skin, const std::wstring& text, int font, UINT style,
                                int maxWidth) {
  PangoLayout* layout = pango_layout_new(MeasureContext());
  // The ellipsis flag is removed to measure the whole text instead of a shortened one. A maxWidth
  // of 0 sets no layout width, so nothing wraps.
  SetupLayout(layout, skin, text, font, style & ~DT_END_ELLIPSIS, maxWidth, 0);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  // Empty text has no width but still reports the height of a line.
  return {text.empty() ? 0 : w, h};
}
