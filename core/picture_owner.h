#pragma once
// The one owner of the loaded picture. A scan holds the picture it reads for as long as it reads
// it; a release (the program or the session ending) takes the picture away from the owner at
// once, and its memory goes back at the first moment no scan reads it any more: right away when
// none runs, or when the last one returns.

#include <memory>

#include "core/image.h"

namespace ty {

class PictureOwner {
 public:
  PictureOwner();

  // The picture in use; an empty picture after Release. Valid until the next Replace or Release.
  const Image& Current() const { return *current_; }

  // Makes picture the one in use. A scan still reading the previous one keeps it until it returns.
  void Replace(Image picture);

  // Gives the picture up: it is freed now, or when the last scan reading it returns.
  void Release();
  bool Released() const { return released_; }

  // What a scan holds while it reads the picture.
  std::shared_ptr<const Image> ForScan() const { return current_; }

 private:
  std::shared_ptr<const Image> current_;
  bool released_ = false;
};

}  // namespace ty
