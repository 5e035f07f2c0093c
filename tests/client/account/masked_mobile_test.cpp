/*
 * Checks that masking keeps a number's length: eleven characters keep three in front and four
 * behind, six keep two at each end, two keep none.
 */
#include "client/account/masked_mobile.h"

#include <gtest/gtest.h>

namespace {

TEST(MaskedMobile, HidesTheMiddleWhateverTheLength) {
  const struct {
    const wchar_t* mobile;
    const wchar_t* shown;
  } cases[] = {
      {L"13800138000", L"138****8000"},
      {L"+8613800138000", L"+86*******8000"},
      {L"123456", L"12**56"},
      {L"12", L"**"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskedMobile(c.mobile), c.shown) << c.mobile;
}

}  // namespace
