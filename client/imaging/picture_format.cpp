/*
 * Turns a file name into a format id by looking up its extension in a table that is built on the
 * first call and shared by later ones.
 */
#include "client/imaging/picture_format.h"

#include <cwctype>
#include <map>

#include "kit/image/image.h"

int ImageFormatFromExtension(const std::wstring& path) {
  static const std::map<std::wstring, int> kFormats = {
      {L"bmp", kImageBmp},  {L"gif", kImageGif},  {L"jpg", kImageJpg},  {L"jpeg", kImageJpg},
      {L"png", kImagePng},  {L"ico", kImageIco},  {L"tif", kImageTif},  {L"tiff", kImageTif},
      {L"tga", kImageTga},  {L"pcx", kImagePcx},  {L"wbmp", kImageWbmp}, {L"wmf", kImageWmf},
      {L"emf", kImageWmf},  {L"jp2", kImageJp2},  {L"j2k", kImageJp2},  {L"jpc", kImageJpc},
      {L"j2c", kImageJpc},  {L"pgx", kImagePgx},  {L"pnm", kImagePnm},  {L"pgm", kImagePnm},
      {L"ppm", kImagePnm},  {L"ras", kImageRas},  {L"jbg", kImageJbg},  {L"mng", kImageMng},
      {L"jng", kImageMng},  {L"ska", kImageSka},  {L"raw", kImageRaw},
  };
  // The search covers the whole path, so for "v1.2/scan" the extension is "2/scan", which the
  // table lacks, and the result is kImageUnknown.
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return kImageUnknown;
  std::wstring extension = path.substr(dot + 1);
  // The keys are lower case: "A.JPG" is looked up as "jpg".
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  const auto found = kFormats.find(extension);
  return found == kFormats.end() ? kImageUnknown : found->second;
}
