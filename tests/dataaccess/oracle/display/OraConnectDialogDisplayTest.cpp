// The connect form on a real X server: it shows there with its edits and panel in their
// colours, read back through a second connection, and a click on Cancel sent through the
// server answers cancel.

#include "dataaccess/oracle/OraConnectDialog.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "platform/win/SysColors.h"
#include "tests/platform/display/FormOnX.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

class ConnectFormOnX : public FormOnX {
protected:
    void SetUp() override {
        store = std::filesystem::temp_directory_path() / ("qv_connect_x_" + std::to_string(getpid()) + ".reg");
        SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString(store.string()));
        RegistryReload();
        FormOnX::SetUp();
    }
    void TearDown() override {
        connectForm.reset();
        const bool shown = display != nullptr;
        FormOnX::TearDown();
        if (shown) ResetWindowSystem();
        SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
        std::filesystem::remove(store);
    }
    // A point of a control as the X window of the form shows it.
    TPoint InWindow(TControl* Control, TPoint Client) {
        TPoint screen = Control->ClientToScreen(Client);
        TRect frame;
        GetWindowRect(connectForm->Handle(), &frame);
        return {screen.X - frame.Left, screen.Y - frame.Top};
    }

    std::filesystem::path store;
    std::unique_ptr<TConnectForm, TFreeDeleter> connectForm;
};

TEST_F(ConnectFormOnX, TheConnectFormShowsAndItsCancelButtonAnswers) {
    TConnectDialog dialog(nullptr);
    dialog.SetLabelSet(lsSpanish);
    connectForm.reset(new TConnectForm(nullptr));
    connectForm->SetConnectDialog(&dialog);
    connectForm->SetPosition(poDesigned);
    // Beside the fixture's own form, so that nothing covers it on the server.
    connectForm->SetLeft(500);
    connectForm->SetTop(60);
    connectForm->Show();
    ASSERT_TRUE(RunUntil([&] { return DisplayWindowOf(display.get(), connectForm->Handle()) != 0; }));
    EXPECT_EQ(connectForm->lbServer->Caption(), u"Cadena Conexión");

    const TPoint edit = InWindow(connectForm->edUsername, {20, 8});
    EXPECT_TRUE(PixelBecomes(connectForm->Handle(), edit.X, edit.Y, ServerRgb(GetSysColor(COLOR_WINDOW))));
    const TPoint panel = InWindow(connectForm->Panel, {40, 6});
    EXPECT_TRUE(PixelBecomes(connectForm->Handle(), panel.X, panel.Y, ServerRgb(GetSysColor(COLOR_BTNFACE))));

    const TPoint cancel = connectForm->btCancel->ClientToScreen({30, 12});
    ASSERT_TRUE(X11Link::SendClick(probe, cancel.X, cancel.Y));
    EXPECT_TRUE(RunUntil([&] { return connectForm->ModalResult() == mrCancel; }));
}

}  // namespace
