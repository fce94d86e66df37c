// Loading and clearing the picture, the image area's pop-up menu and double click, and the
// settings window they open.

#include "app/main_window.h"

#include <commctrl.h>

#include "app/messages.h"
#include "ui/control.h"
#include "win/file_access.h"
#include "win/picture_file.h"
#include "win/process.h"

namespace ty {

namespace {
// Too large is not damaged; every other refusal, the file's own included, reads as a damaged file.
const wchar_t* RefusalMessage(PictureError refusal) {
  switch (refusal) {
    case PictureError::kTooLarge:
      return kTooLarge;
    case PictureError::kNone:
    case PictureError::kTooShort:
    case PictureError::kBadHeader:
    case PictureError::kTruncated:
    case PictureError::kUnsupported:
    case PictureError::kCannotOpen:
    case PictureError::kCannotRead:
      break;
  }
  return kLoadFailed;
}
}  // namespace

void MainWindow::LoadImageClick() {
  const std::optional<std::wstring> path =
      dialogs_.OpenPath(hwnd(), ui::FileChoice{L"Точечное изображение (*.bmp)|*.bmp", L"Загрузить изображение..."});
  if (path) {
    OpenPicture(*path);
  } else {
    TrimWorkingSet();
  }
}

void MainWindow::OpenPicture(const std::wstring& path) {
  PictureReadResult refusal;
  if (!LoadPicture(path, &refusal)) {
    dialogs_.Tell(hwnd(), RefusalMessage(refusal.error), ui::MessageIcon::kError);
  }
  TrimWorkingSet();
}

void MainWindow::OpenNamedPicture(const std::wstring& path) {
  KeepFocusThrough([this, &path] {
    PictureReadResult refusal;
    if (!LoadPicture(path, &refusal)) {
      const std::wstring message =
          refusal.error == PictureError::kCannotOpen
              ? std::wstring(kCannotOpen) + L"\n" + path + L"\n" + SystemErrorText(refusal.systemError)
              : std::wstring(RefusalMessage(refusal.error));
      dialogs_.Tell(hwnd(), message, ui::MessageIcon::kError);
    }
  });
  TrimWorkingSet();
}

void MainWindow::FilesDropped(HDROP drop) {
  std::wstring path;
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    path.resize(length + 1);
    path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
  }
  DragFinish(drop);
  // Only while a picture could be loaded, and while the window itself takes input (no modal
  // window of its own is open).
  if (path.empty() || !ControlsFor(phase_).load || !IsWindowEnabled(hwnd())) return;
  KeepFocusThrough([this, &path] { OpenPicture(path); });
}

bool MainWindow::LoadPicture(const std::wstring& path, PictureReadResult* refusal) {
  // One read: the picture that passed the test is the one kept.
  PictureReadResult loaded = LoadPictureFile(path);
  if (!loaded.ok() || loaded.image.Empty()) {
    if (refusal) {
      *refusal = std::move(loaded);
      if (refusal->ok()) refusal->error = PictureError::kBadHeader;
    }
    return false;
  }
  UsePicture(std::move(loaded.image));
  imageArea_.SetSurfaceWidth(Picture().width);
  imageArea_.SetSurfaceHeight(Picture().height);
  SetWindowTextW(textArea_, L"");
  ShowWindow(imageArea_.label(), SW_HIDE);
  SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
  EnterPhase(RunPhase::kPictureLoaded);
  InvalidateRect(imageArea_.surface(), nullptr, FALSE);
  return true;
}

void MainWindow::ClearImageClick() {
  if (!options_.ShowDelImage || dialogs_.Ask(hwnd(), kClearQuestion)) ClearImage();
  TrimWorkingSet();
}

void MainWindow::ClearImage() {
  UsePicture(BlankPicture());
  // Through 290 x 290, smaller than the view even with both bars, so that the bars go and
  // the view returns to the corner before the blank square fills it exactly.
  imageArea_.SetSurfaceWidth(290);
  imageArea_.SetSurfaceHeight(290);
  imageArea_.SetSurfaceWidth(kBlankPictureSize);
  imageArea_.SetSurfaceHeight(kBlankPictureSize);
  SetWindowTextW(textArea_, L"");
  ShowWindow(imageArea_.label(), SW_SHOW);
  SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
  EnterPhase(RunPhase::kNoPicture);
}

void MainWindow::UsePicture(Image picture) {
  picture_.Replace(std::move(picture));
  imageArea_.surfaceWindow().SetPicture(&picture_.Current());
}

void MainWindow::ReleasePicture() {
  // A scan that still reads the picture keeps it until it returns; the image area shows nothing.
  picture_.Release();
  imageArea_.surfaceWindow().SetPicture(&picture_.Current());
}

void MainWindow::ImageDblClick() { OpenSettings(); }

void MainWindow::ShowImageMenu(POINT screen) {
  TrackPopupMenu(imageMenu_.get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd(), nullptr);
}

void MainWindow::OpenSettings() {
  // Only while a user can reach the picture: one is loaded and no conversion runs.
  if (!ControlsFor(phase_).imageArea || !settingsWindow_.hwnd()) return;
  HWND focus = GetFocus();
  EnableWindow(hwnd(), FALSE);
  settingsWindow_.RunModal();
  EnableWindow(hwnd(), TRUE);
  PostMessageW(hwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
  if (focus && ui::IsSameOrDescendant(hwnd(), focus)) SetFocus(focus);
  settingsWindow_.Hide();
  TrimWorkingSet();
}

}  // namespace ty
