/*
 * Keeps the registry that pairs component classes with interceptor classes, and implements the
 * interceptor for forms. A form interceptor starts with the form's present placement, its setters
 * overwrite those copies while a layout is read, and Readed then applies them all to the form
 * together. Readed therefore has to run after the last setter. The position and size getters
 * bypass the copies and ask the form itself.
 */
#include "grid/PropFilerEh.h"

#include "platform/win/Windows.h"

#include <memory>

namespace {

// Two parallel lists: entry i of one belongs to entry i of the other, so additions and removals
// must touch both.
struct TInterceptorRegistry {
    std::vector<TClass> ComponentClasses;
    std::vector<TClass> InterceptorClasses;
};

std::unique_ptr<TInterceptorRegistry>& Registry() {
    // A local static is built on first use, so registrations made during static initialisation
    // find it ready whatever the order of the source files.
    static std::unique_ptr<TInterceptorRegistry> registry;
    return registry;
}

void RemoveAt(TInterceptorRegistry& R, std::size_t I) {
    R.ComponentClasses.erase(R.ComponentClasses.begin() + static_cast<std::ptrdiff_t>(I));
    R.InterceptorClasses.erase(R.InterceptorClasses.begin() + static_cast<std::ptrdiff_t>(I));
}

// The framework's forms get theirs as soon as the library is loaded.
const bool FormInterceptorRegistered = [] {
    // Runs during static initialisation; the constant exists only to trigger the call.
    RegisterPropertyInterceptorClass(TCustomForm::StaticClass(), TFormStoragePropertyInterceptor::StaticClass());
    return true;
}();

}  // namespace

void RegisterPropertyInterceptorClass(TClass ComponentClass, TClass InterceptorClass) {
    auto& registry = Registry();
    if (!registry) registry = std::make_unique<TInterceptorRegistry>();
    // An earlier entry for the component class is dropped, so the newest registration wins and
    // moves to the end of the order. Going backwards keeps the indexes still to be visited valid
    // after an erase.
    for (std::size_t i = registry->ComponentClasses.size(); i-- > 0;)
        if (registry->ComponentClasses[i] == ComponentClass) RemoveAt(*registry, i);
    registry->ComponentClasses.push_back(ComponentClass);
    registry->InterceptorClasses.push_back(InterceptorClass);
}

void UnregisterPropertyInterceptorClass(TClass ComponentClass, TClass InterceptorClass) {
    auto& registry = Registry();
    if (!registry) return;
    // Both classes must match, so unregistering an interceptor that has since been replaced leaves
    // its successor in place.
    for (std::size_t i = registry->ComponentClasses.size(); i-- > 0;)
        if (registry->ComponentClasses[i] == ComponentClass && registry->InterceptorClasses[i] == InterceptorClass)
            RemoveAt(*registry, i);
}

std::vector<std::pair<TClass, TClass>> RegisteredPropertyInterceptors() {
    std::vector<std::pair<TClass, TClass>> result;
    if (const auto& registry = Registry())
        for (std::size_t i = 0; i < registry->ComponentClasses.size(); ++i)
            result.emplace_back(registry->ComponentClasses[i], registry->InterceptorClasses[i]);
    return result;
}

TRect GetFormNormalBounds(TCustomForm* Form) {
    if (Form->WindowState() != wsNormal && Form->HandleAllocated()) {
        WINDOWPLACEMENT placement;
        if (GetWindowPlacement(Form->Handle(), &placement)) return placement.rcNormalPosition;
    }
    // Also reached when the window placement cannot be read.
    return TRect{Form->Left(), Form->Top(), Form->Left() + Form->Width(), Form->Top() + Form->Height()};
}

// ---- Form interceptor

TFormStoragePropertyInterceptor::TFormStoragePropertyInterceptor(TObject* ATarget)
    : TStoragePropertyInterceptor(ATarget) {
    // Values missing from the stored layout keep what is captured here, so Readed gives them back
    // to the form. If the target is no form, the fields keep their zero defaults.
    if (TCustomForm* form = TargetForm()) {
        TRect bounds = GetFormNormalBounds(form);
        FTop = bounds.Top;
        FLeft = bounds.Left;
        FHeight = bounds.Height();
        FWidth = bounds.Width();
        FPixelsPerInch = form->PixelsPerInch();
        FWindowState = form->WindowState();
        FActiveControl = form->ActiveControl();
    }
}

// Reads the form, not FLeft: a value just given to SetLeft does not show here until Readed has
// applied it.
Integer TFormStoragePropertyInterceptor::Left() const {
    TCustomForm* form = TargetForm();
    return form ? GetFormNormalBounds(form).Left : 0;
}

Integer TFormStoragePropertyInterceptor::Top() const {
    TCustomForm* form = TargetForm();
    return form ? GetFormNormalBounds(form).Top : 0;
}

Integer TFormStoragePropertyInterceptor::Width() const {
    TCustomForm* form = TargetForm();
    return form ? GetFormNormalBounds(form).Width() : 0;
}

Integer TFormStoragePropertyInterceptor::Height() const {
    TCustomForm* form = TargetForm();
    return form ? GetFormNormalBounds(form).Height() : 0;
}

void TFormStoragePropertyInterceptor::SetLeft(Integer Value) {
    FLeft = Value;
    // Records that a position was really set, as opposed to captured by the constructor; Readed
    // checks it before changing the default monitor.
    FPosPresent = true;
}

void TFormStoragePropertyInterceptor::SetTop(Integer Value) {
    FTop = Value;
    FPosPresent = true;
}

void TFormStoragePropertyInterceptor::Readed() {
    // Stored at another resolution: the sizes follow the screen's.
    const Integer screenPpi = Screen ? Screen->PixelsPerInch() : 96;
    // With 96 stored and a screen of 144, a width of 400 becomes 600. A resolution of zero or less
    // skips the scaling, which also keeps it from being a divisor.
    if (FPixelsPerInch > 0) {
        FHeight = MulDiv(FHeight, screenPpi, FPixelsPerInch);
        FLeft = MulDiv(FLeft, screenPpi, FPixelsPerInch);
        FTop = MulDiv(FTop, screenPpi, FPixelsPerInch);
        FWidth = MulDiv(FWidth, screenPpi, FPixelsPerInch);
    }
    TCustomForm* form = TargetForm();
    if (!form) return;
    // The state goes first because the choice below between window placement and plain bounds
    // depends on it.
    form->SetWindowState(FWindowState);
    if (FActiveControl) form->SetActiveControl(FActiveControl);
    if (form->WindowState() != wsNormal && form->HandleAllocated()) {
        WINDOWPLACEMENT placement;
        if (GetWindowPlacement(form->Handle(), &placement)) {
            // Only the restored rectangle is replaced. The form stays minimised or maximised and
            // takes these bounds when it is next restored.
            placement.rcNormalPosition = TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
            SetWindowPlacement(form->Handle(), &placement);
        }
    } else {
        form->SetBounds(FLeft, FTop, FWidth, FHeight);
    }
    if ((form->Position() == poScreenCenter || form->Position() == poDesktopCenter) &&
        !form->ComponentState().Contains(csDesigning) && FPosPresent)
        form->SetDefaultMonitor(dmDesktop);
}
