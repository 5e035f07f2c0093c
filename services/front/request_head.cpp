/*
 * Judges the head of a request as text and reports either a status to refuse it with or the length
 * of its body. CheckRequestHead looks for stray line feeds and NUL bytes, then at the request
 * line, then at one header after another, and stops at the first problem, so the earliest one
 * decides the status. Headers it does not test by name pass through.
 */
#include "services/front/request_head.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace {

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts are needed since tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool HasBareLineFeedOrNul(std::string_view head) {
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\0' || (head[i] == '\n' && (i == 0 || head[i - 1] != '\r'))) return true;
  }
  return false;
}

// 0 when the request line "METHOD SP TARGET SP HTTP/1.x" is acceptable, else the status.
int CheckRequestLine(std::string_view line, const RequestLimits& limits) {
  std::size_t firstSpace = line.find(' ');
  std::size_t lastSpace = line.rfind(' ');
  if (firstSpace == std::string_view::npos || firstSpace == 0 || lastSpace == firstSpace) {
    // Fewer than two spaces leave no target to measure, so the length of the whole line chooses
    // between 414 and 400.
    return line.size() > limits.maxTargetBytes ? 414 : 400;
  }
  // In "GET /ready HTTP/1.1" the spaces are at 3 and 10, so the target has 10 - 3 - 1 = 6 bytes. A
  // space inside the target is counted with it.
  if (lastSpace - firstSpace - 1 > limits.maxTargetBytes) return 414;
  std::string_view version = line.substr(lastSpace + 1);
  return version == "HTTP/1.1" || version == "HTTP/1.0" ? 0 : 400;
}

}  // namespace

RequestHead CheckRequestHead(std::string_view head, const RequestLimits& limits) {
  RequestHead result;
  if (HasBareLineFeedOrNul(head)) {
    result.status = 400;
    return result;
  }
  std::size_t lineEnd = head.find("\r\n");
  if (lineEnd == std::string_view::npos) {
    result.status = 400;
    return result;
  }
  if ((result.status = CheckRequestLine(head.substr(0, lineEnd), limits)) != 0) return result;
  std::size_t count = 0;
  bool sawLength = false;
  for (std::size_t start = lineEnd + 2; start < head.size();) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) {
      result.status = 400;
      return result;
    }
    std::string_view line = head.substr(start, end - start);
    start = end + 2;
    if (++count > limits.maxHeaderCount) {
      result.status = 431;
      return result;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      result.status = 400;
      return result;
    }
    std::string_view name = line.substr(0, colon);
    std::string_view value = Trim(line.substr(colon + 1));
    if (SameName(name, "Content-Length")) {
      std::size_t length = 0;
      auto [end2, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      // A second Content-Length is refused even with the same value. Parsing stops at the first
      // non-digit, so "12, 12" leaves text over and gives 400, as does "+5".
      if (sawLength || value.empty() || error == std::errc::invalid_argument ||
          end2 != value.data() + value.size()) {
        result.status = 400;
        return result;
      }
      // A number too big for size_t is still read to its last digit, so it passes the test above
      // and gets 413 here.
      if (error == std::errc::result_out_of_range || length > limits.maxBodyBytes) {
        result.status = 413;
        return result;
      }
      sawLength = true;
      result.contentLength = length;
    } else if (SameName(name, "Transfer-Encoding")) {
      result.status = 411;
      return result;
    } else if (SameName(name, "Content-Encoding") && !SameName(value, "identity")) {
      result.status = 415;
      return result;
    } else if (SameName(name, "Expect")) {
      if (!SameName(value, "100-continue")) {
        result.status = 417;
        return result;
      }
      result.expectsContinue = true;
      // A view into the caller's head, valid only while that text lives unchanged.
      result.expectLine = line;
    }
  }
  return result;
}
