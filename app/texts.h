#pragma once
// The texts of the help and about boxes: lines separated by a single CR, nothing after the last.

#include <string>

namespace ty {

std::wstring HelpText();
// The site, the author and the two addresses are build options (TY_ABOUT_SITE, TY_ABOUT_AUTHOR,
// TY_ABOUT_EMAIL, TY_ABOUT_EMAIL2).
std::wstring AboutText();

}  // namespace ty
