#include "core/picture_owner.h"

#include <utility>

namespace ty {

PictureOwner::PictureOwner() : current_(std::make_shared<const Image>()) {}

void PictureOwner::Replace(Image picture) {
  current_ = std::make_shared<const Image>(std::move(picture));
  released_ = false;
}

void PictureOwner::Release() {
  current_ = std::make_shared<const Image>();
  released_ = true;
}

}  // namespace ty
