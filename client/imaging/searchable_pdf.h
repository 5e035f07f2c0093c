#pragma once
// A searchable PDF: each page the picture that was recognised, with its recognised lines laid
// invisibly at their boxes so that a viewer finds and selects them.
#include <string>
#include <vector>

#include "client/imaging/picture_prep.h"
#include "client/net/ocr_client.h"

struct SearchablePage {
  std::wstring picture;  // a JPEG file, embedded as it is
  PageSize size;         // the page's size in points
  std::vector<RecognizedLine> lines;  // boxes in the picture's pixels
};

// The PDF file's bytes; false when a picture cannot be read or Cairo fails.
bool WriteSearchablePdf(const std::vector<SearchablePage>& pages, std::string& pdf);
