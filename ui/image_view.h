#pragma once
// The image area: a black scrolling container holding the drawing surface, which shows the
// picture unscaled at its top-left corner, with the "no picture" label on it.

#include <functional>

#include "core/image.h"
#include "ui/gdi.h"
#include "ui/window.h"

namespace ty {

class ImageSurface : public ui::Window {
 public:
  bool Create(HWND parent, int width, int height);
  void SetPicture(const Image* picture) { picture_ = picture; }

  std::function<void()> onDoubleClick;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void ImagePaint();
  const Image* picture_ = nullptr;
};

class ImageArea : public ui::Window {
 public:
  static constexpr int kArrowStep = 16;

  // Creates the area (disabled, no scroll bars), its surface and the label.
  bool Create(HWND parent, int x, int y, int width, int height, HFONT labelFont);

  HWND surface() const { return surface_.hwnd(); }
  HWND label() const { return label_; }
  ImageSurface& surfaceWindow() { return surface_; }

  // The surface's size; each call brings the scroll bars and the offset in step.
  void SetSurfaceWidth(int width);
  void SetSurfaceHeight(int height);
  int SurfaceWidth() const { return surfaceWidth_; }
  int SurfaceHeight() const { return surfaceHeight_; }
  // How far the view is scrolled: minus the surface's offset.
  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }

  std::function<void(POINT screen)> onContextMenu;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void UpdateScrolling();
  void Scroll(int bar, int request);

  ImageSurface surface_;
  HWND label_ = nullptr;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  int scrollX_ = 0;
  int scrollY_ = 0;
  int visibleWidth_ = 0;
  int visibleHeight_ = 0;
  bool updating_ = false;
};

}  // namespace ty
