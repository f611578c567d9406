// TSaveDialog: a modal form over the POSIX file system, or the installed answering function.

#include "platform/ui/Dialogs.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/PathBytes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/Updating.h"
#include "platform/ui/StdCtrls.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>

namespace {

// The function lives in a local static, so it is constructed on first use; while it is empty,
// Execute shows the form.
TSaveDialogAnswer& SaveAnswer() {
    static TSaveDialogAnswer answer;
    return answer;
}

// Strips spaces only, not tabs. Empty or all-space text gives an empty string, and otherwise both
// searches succeed, so last is never npos where it is used.
String Trimmed(const String& s) {
    std::size_t first = s.find_first_not_of(u' '), last = s.find_last_not_of(u' ');
    return first == String::npos ? String() : s.substr(first, last - first + 1);
}

bool HasWildcard(const String& s) { return s.find_first_of(u"*?") != String::npos; }

struct TFolderEntry {
    String name;
    bool folder = false;
};

bool LessWithoutCase(const TFolderEntry& a, const TFolderEntry& b) { return AnsiCompareText(a.name, b.name) < 0; }

// The folder's folders and the files any mask matches, folders first, each sorted; names
// beginning with a dot are left out.
std::vector<TFolderEntry> ListFolder(const String& folder, const std::vector<String>& masks) {
    std::vector<TFolderEntry> folders, files;
    std::error_code ec;
    std::filesystem::directory_iterator it(PathTextToBytes(folder), ec);
    // A folder that cannot be opened gives an empty list, without even the ".." row.
    if (ec) return {};
    for (const auto& entry : it) {
        String name = PathBytesToText(entry.path().filename().string());
        if (name.empty() || name.front() == u'.') continue;
        // The test follows symbolic links, so a link to a folder counts as a folder. When the test
        // fails it yields false, and the entry then has to match a mask like a file.
        if (entry.is_directory(ec)) {
            folders.push_back({name, true});
        } else if (std::any_of(masks.begin(), masks.end(), [&](const String& m) { return MatchesFileMask(name, m); })) {
            files.push_back({name, false});
        }
    }
    std::sort(folders.begin(), folders.end(), LessWithoutCase);
    std::sort(files.begin(), files.end(), LessWithoutCase);
    // Added after sorting so that it stays the first row; the root has no parent to go up to.
    if (folder != u"/") folders.insert(folders.begin(), {u"..", true});
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

// The extension a filter names: "*.csv" gives ".csv"; "*", "*.*" and patterns give none.
String FilterExtension(const TFileFilter& filter) {
    // Only the first mask counts. "*.tar.gz" gives ".tar.gz", while "*.c?" gives none because the
    // remainder still holds a wildcard.
    if (filter.Masks.empty()) return String();
    const String& mask = filter.Masks.front();
    if (mask.size() < 3 || mask.substr(0, 2) != u"*.") return String();
    String ext = mask.substr(1);
    return HasWildcard(ext) ? String() : ext;
}

// The form behind Execute. Build creates the controls and opens the first folder, Navigate and
// Refill keep the lists in step with folder_, and Accept is the single place that ends the form
// with mrOk.
class TSaveForm : public TForm {
    QV_CLASS(TSaveForm, TForm)
    explicit TSaveForm(TComponent* AOwner) : TForm(AOwner) {}

    void Build(TSaveDialog& dialog) {
        dialog_ = &dialog;
        filters_ = ParseFileFilter(dialog.Filter());
        // Keeps filters_ from ever being empty, since Refill and WithExtension index it without a
        // further check.
        if (filters_.empty()) filters_.push_back({u"", {u"*"}});
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetCaption(dialog.Title().empty() ? String(u"Save As") : dialog.Title());
        SetClientWidth(430);
        SetClientHeight(300);
        folderCombo_ = MakeCombo(u"FolderCombo", u"Save &in:", 8);
        list_ = new TListBox(this);
        list_->SetName(u"FileList");
        list_->SetParent(this);
        list_->SetBounds(8, 36, 414, 170);
        nameEdit_ = new TEdit(this);
        nameEdit_->SetName(u"FileNameEdit");
        nameEdit_->SetParent(this);
        nameEdit_->SetBounds(100, 216, 230, 21);
        MakeLabel(u"File &name:", 219, nameEdit_);
        filterCombo_ = MakeCombo(u"FilterCombo", u"Save as &type:", 246);
        filterCombo_->SetLeft(100);
        filterCombo_->SetWidth(230);
        // With mrNone the click alone does not close the form; Accept sets the modal result once
        // its checks have passed.
        auto* save = MakeButton(u"SaveButton", u"&Save", 216, mrNone);
        save->SetDefault(true);
        save->SetOnClick([this](TObject*) { Accept(); });
        MakeButton(u"CancelButton", u"Cancel", 246, mrCancel)->SetCancel(true);
        for (const auto& f : filters_) filterCombo_->Items()->Add(f.Description);
        Integer index = dialog.FilterIndex();
        // FilterIndex counts from 1. With three filters, 2 selects item 1, while 0 or 4 falls back
        // to item 0.
        filterCombo_->SetItemIndex(index >= 1 && index <= static_cast<Integer>(filters_.size()) ? index - 1 : 0);
        filterCombo_->SetOnSelect([this](TObject*) {
            // A typed wildcard takes precedence over the filter's masks in Refill, so it has to go
            // before the new filter can show.
            wildcard_.clear();
            Refill();
        });
        folderCombo_->SetOnSelect([this](TObject*) {
            Integer i = folderCombo_->ItemIndex();
            if (i >= 0 && i < static_cast<Integer>(ancestors_.size())) Navigate(ancestors_[static_cast<std::size_t>(i)]);
        });
        list_->SetOnClick([this](TObject*) {
            const TFolderEntry* entry = Selected();
            // Clicking a folder leaves the name alone, so a name already typed survives browsing.
            if (entry && !entry->folder) nameEdit_->SetText(entry->name);
        });
        list_->SetOnDblClick([this](TObject*) { OpenSelected(); });
        nameEdit_->SetText(ExtractFileName(dialog.FileName()));
        // Comes after the controls and the filter selection are in place, because Navigate fills
        // the folder combo and Refill reads the filter combo.
        Navigate(StartFolder(dialog));
        SetOnShow([this](TObject*) { SetActiveControl(nameEdit_); });
    }

    const String& Chosen() const { return chosen_; }
    Integer ChosenFilterIndex() const { return filterCombo_->ItemIndex() + 1; }

private:
    TComboBox* MakeCombo(const Char* name, const Char* caption, Integer top) {
        auto* combo = new TComboBox(this);
        combo->SetName(name);
        combo->SetStyle(csDropDownList);
        combo->SetParent(this);
        combo->SetBounds(100, top, 322, 21);
        MakeLabel(caption, top + 3, combo);
        return combo;
    }
    void MakeLabel(const Char* caption, Integer top, TWinControl* focus) {
        auto* label = new TLabel(this);
        label->SetParent(this);
        label->SetCaption(caption);
        label->SetBounds(8, top, 88, 15);
        label->SetFocusControl(focus);
    }
    TButton* MakeButton(const Char* name, const Char* caption, Integer top, TModalResult result) {
        auto* button = new TButton(this);
        button->SetName(name);
        button->SetParent(this);
        button->SetCaption(caption);
        button->SetModalResult(result);
        button->SetBounds(347, top, 75, 25);
        return button;
    }

    // InitialDir wins when it exists, then the folder part of FileName, then the current
    // directory.
    static String StartFolder(const TSaveDialog& dialog) {
        if (!dialog.InitialDir().empty() && DirectoryExists(dialog.InitialDir())) return ExpandFileName(dialog.InitialDir());
        String dir = ExtractFileDir(dialog.FileName());
        if (!dir.empty() && DirectoryExists(dir)) return ExpandFileName(dir);
        return GetCurrentDir();
    }

    // Rows of list_ and elements of entries_ share their index. The pointer goes into entries_ and
    // is dead after the next Refill.
    const TFolderEntry* Selected() const {
        Integer i = list_->ItemIndex();
        return i >= 0 && i < static_cast<Integer>(entries_.size()) ? &entries_[static_cast<std::size_t>(i)] : nullptr;
    }

    void Navigate(const String& folder) {
        // The argument may refer to an element of ancestors_, so it is used up here, before the
        // clear below, and must not be read afterwards.
        folder_ = ExcludeTrailingPathDelimiter(ExpandFileName(folder));
        ancestors_.clear();
        // Walks up from the folder, putting each parent in front: "/a/b" gives "/", "/a", "/a/b",
        // and the last one is selected. The final test stops the walk when a path has no shorter
        // parent.
        for (String p = folder_;; p = ExtractFileDir(p)) {
            ancestors_.insert(ancestors_.begin(), p);
            if (p == u"/" || p.empty() || ExtractFileDir(p) == p) break;
        }
        folderCombo_->Items()->Clear();
        for (const String& a : ancestors_) folderCombo_->Items()->Add(a);
        folderCombo_->SetItemIndex(static_cast<Integer>(ancestors_.size()) - 1);
        Refill();
    }

    void Refill() {
        // No selection is -1, which is taken as the first filter.
        Integer index = std::max(filterCombo_->ItemIndex(), 0);
        std::vector<String> masks = wildcard_.empty() ? filters_[static_cast<std::size_t>(index)].Masks
                                                      : std::vector<String>{wildcard_};
        entries_ = ListFolder(folder_, masks);
        WhileUpdating(list_->Items(), [&] {
            list_->Items()->Clear();
            // The brackets are for display only; entries_ keeps the plain name, so code goes by
            // row index and not by row text.
            for (const TFolderEntry& e : entries_) list_->Items()->Add(e.folder ? u"[" + e.name + u"]" : e.name);
        });
    }

    void OpenSelected() {
        const TFolderEntry* entry = Selected();
        if (!entry) return;
        if (entry->folder) {
            // The joined path is a new string, so it outlives the entry that Refill replaces. For
            // ".." it relies on ExpandFileName in Navigate to resolve the parent.
            Navigate(folder_ + u"/" + entry->name);
            return;
        }
        nameEdit_->SetText(entry->name);
        Accept();
    }

    // The name with the extension the chosen filter or DefaultExt gives a name without one.
    String WithExtension(const String& path) const {
        // An empty DefaultExt turns off the filter's extension too. With DefaultExt "txt",
        // "report" becomes "report.csv" under "*.csv" and "report.txt" under "*.*". Only the last
        // path part is tested, so a dot in a folder name does not count.
        if (!ExtractFileExt(ExtractFileName(path)).empty() || dialog_->DefaultExt().empty()) return path;
        Integer index = std::max(filterCombo_->ItemIndex(), 0);
        String ext = FilterExtension(filters_[static_cast<std::size_t>(index)]);
        return path + (ext.empty() ? u"." + dialog_->DefaultExt() : ext);
    }

    // True only for Yes, so a message with just an OK button gives false. Where No is offered it
    // is the default button, so a stray Enter does not replace a file.
    bool Ask(const String& text, TMsgDlgButtons buttons) {
        return MessageDlg(text, mtWarning, buttons, 0, buttons.Contains(mbNo) ? mbNo : mbOK) == mrYes;
    }

    // Reached from the Save button and from a double click on a file. Each early return leaves the
    // form open for another try.
    void Accept() {
        // Enter on a folder of the list opens it.
        if (ActiveControl() == list_ && Selected() && Selected()->folder) {
            OpenSelected();
            return;
        }
        String typed = Trimmed(nameEdit_->Text());
        if (typed.empty()) return;
        // A relative name is taken from the folder shown, not from the process's current
        // directory.
        String path = ExpandFileName(typed.front() == u'/' ? typed : folder_ + u"/" + typed);
        if (HasWildcard(typed)) {
            String dir = ExtractFileDir(path);
            if (DirectoryExists(dir) && dir != folder_) folder_ = dir;
            // Must be set before Navigate, whose Refill reads it.
            wildcard_ = ExtractFileName(path);
            Navigate(folder_);
            return;
        }
        // Tested before an extension is added, so a typed folder name is opened and not turned
        // into a file name.
        if (DirectoryExists(path)) {
            nameEdit_->SetText(String());
            Navigate(path);
            return;
        }
        String dir = ExtractFileDir(path);
        if (!DirectoryExists(dir)) {
            Ask(u"The folder \"" + dir + u"\" does not exist.", TMsgDlgButtons{mbOK});
            return;
        }
        // Done before the checks below, so that they test the very path that will be returned.
        path = WithExtension(path);
        TOpenOptions options = dialog_->Options();
        if (options.Contains(ofFileMustExist) && !FileExists(path)) {
            Ask(path + u"\nFile not found.\nCheck the file name and try again.", TMsgDlgButtons{mbOK});
            return;
        }
        if (options.Contains(ofOverwritePrompt) && FileExists(path) &&
            !Ask(ExtractFileName(path) + u" already exists.\nDo you want to replace it?", mbYesNo))
            return;
        chosen_ = path;
        SetModalResult(mrOk);
    }

    TSaveDialog* dialog_ = nullptr;
    std::vector<TFileFilter> filters_;
    // Root first, in the same order as the items of folderCombo_.
    std::vector<String> ancestors_;
    std::vector<TFolderEntry> entries_;
    String folder_;
    // A mask typed as the name; while it is empty the chosen filter's masks apply.
    String wildcard_;
    String chosen_;
    TComboBox* folderCombo_ = nullptr;
    TComboBox* filterCombo_ = nullptr;
    TListBox* list_ = nullptr;
    TEdit* nameEdit_ = nullptr;
};

}  // namespace

// "Text|*.txt;*.log|All|*" gives two filters, the first with two masks. A last part without a
// partner is ignored, and a pair without masks is dropped, so later filters move up one index.
// Empty text gives no filters.
std::vector<TFileFilter> ParseFileFilter(const String& Filter) {
    std::vector<String> parts;
    for (std::size_t start = 0;;) {
        std::size_t bar = Filter.find(u'|', start);
        parts.push_back(Filter.substr(start, bar == String::npos ? String::npos : bar - start));
        if (bar == String::npos) break;
        start = bar + 1;
    }
    std::vector<TFileFilter> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        TFileFilter filter;
        filter.Description = parts[i];
        const String& masks = parts[i + 1];
        for (std::size_t start = 0;;) {
            std::size_t semi = masks.find(u';', start);
            String mask = Trimmed(masks.substr(start, semi == String::npos ? String::npos : semi - start));
            if (!mask.empty()) filter.Masks.push_back(mask);
            if (semi == String::npos) break;
            start = semi + 1;
        }
        if (!filter.Masks.empty()) filters.push_back(std::move(filter));
    }
    return filters;
}

bool MatchesFileMask(const String& FileName, const String& Mask) {
    // "*.*" matches names without a dot too, as users expect of it.
    if (Mask == u"*.*" || Mask == u"*") return true;
    // Case is ignored and a backslash is an ordinary character. An fnmatch error is nonzero too
    // and counts as no match.
    return fnmatch(PathTextToBytes(Mask).c_str(), PathTextToBytes(FileName).c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

// Hands back the function it replaces, so a caller can reinstall it later; an empty one brings the
// form back.
TSaveDialogAnswer SetSaveDialogAnswer(TSaveDialogAnswer NewAnswer) {
    TSaveDialogAnswer previous = std::move(SaveAnswer());
    SaveAnswer() = std::move(NewAnswer);
    return previous;
}

bool TSaveDialog::Execute() {
    // The function stands in for the whole form: DoShow and DoClose are not called here, and its
    // result is returned as it is.
    if (SaveAnswer()) return SaveAnswer()(*this);
    auto* form = new TSaveForm(nullptr);
    // Freeing the form tells the screen and the form's controls, which may raise.
    return ThenClosing(
        [&] {
            form->Build(*this);
            DoShow();
            bool ok = form->ShowModal() == mrOk;
            // The choices are copied while the form still exists; after a cancel the dialog keeps
            // its former file name and filter index.
            if (ok) {
                fileName_ = form->Chosen();
                filterIndex_ = form->ChosenFilterIndex();
            }
            DoClose();
            return ok;
        },
        [&] { form->Free(); });
}
