#include "ui/dialogs/dlgparts.h"

namespace vcl {

TDialogIcon::TDialogIcon(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 32, 32); }

TDialogIcon::~TDialogIcon() = default;

void TDialogIcon::SetStockIcon(int id) {
    FIcon->SetHandle(LoadIcon(0, id));
    if (!FIcon->Empty()) SetBounds(Left(), Top(), FIcon->Width(), FIcon->Height());
    Invalidate();
}

void TDialogIcon::Paint() {
    if (!FIcon->Empty()) Canvas()->Draw(0, 0, FIcon.get());
}

} // namespace vcl
