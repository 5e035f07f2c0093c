/*
 * Escapes in a single pass over the input, so the ampersands it adds are not escaped again.
 */
#include "services/site/html_escape.h"

std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        // Numeric because HTML 4 has no named reference for the apostrophe.
        escaped += "&#39;";
        break;
      default:
        // Bytes of multibyte UTF-8 characters land here unchanged.
        escaped += c;
    }
  }
  return escaped;
}
