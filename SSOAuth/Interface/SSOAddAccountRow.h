// The add-account row of the account screens (the account selector and the account manager): the
// kit's "ic_add" icon tinted grey inside a square, the add-another-account text, its automation
// identifier and the button trait.
//
// Main thread only.
#pragma once

#include <memory>

#include "SSOAuth/Interface/SSOActionContentView.h"

std::shared_ptr<SSOActionContentViewObject> SSOMakeAddAccountRow();
