#include "controls/shell/cxShellControls.h"

void TcxShellListViewOptions::Assign(TPersistent* Source) {
    if (auto* source = dynamic_cast<TcxShellListViewOptions*>(Source)) {
        FAutoExecute = source->AutoExecute();
        FAutoNavigate = source->AutoNavigate();
    }
    TcxShellOptions::Assign(Source);
}

namespace {

[[maybe_unused]] const bool shellListViewOptionsPublished = PublishProperties(
    TcxShellListViewOptions::StaticClass(),
    {PublishedProperty(u"AutoExecute", &TcxShellListViewOptions::AutoExecute, &TcxShellListViewOptions::SetAutoExecute)
         .Default(true),
     PublishedProperty(u"AutoNavigate", &TcxShellListViewOptions::AutoNavigate,
                       &TcxShellListViewOptions::SetAutoNavigate)
         .Default(true),
     PublishedProperty(u"FileMask", &TcxShellOptions::FileMask, &TcxShellOptions::SetFileMask)});

}  // namespace
