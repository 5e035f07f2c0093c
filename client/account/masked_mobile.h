#pragma once
// A mobile number as the account pop-up shows it: the middle digits hidden (138****8000).
#include <string>

// Eleven or more characters keep the first three and the last four; shorter ones keep a third at
// each end. Empty stays empty.
std::wstring MaskedMobile(const std::wstring& mobile);
