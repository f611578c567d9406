#pragma once
// Drives the application through its user interface, as a user would, for the demo's run
// without a screen: a timer of the window system takes one step at a time when the step's
// window is ready, with input injected at screen points and keys; message boxes and the save
// dialog are answered through the platform's answering functions. The steps leave
// screenshots, the validation log, the declaration file and the exports in one folder.
//
// The steps reach controls by their names, as the forms declare them, and know no form class
// beyond its name, so the driver needs none of the forms' headers.

#include "platform/rtl/Types.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TComponent;
class TControl;
class TCustomForm;
struct TPoint;
class TcxCustomCheckListBox;
class TcxCustomComboBox;
struct TMessageBoxRequest;

struct TDemoStep {
    std::string what;
    // The step waits until this holds (always, when empty).
    std::function<bool()> ready;
    std::function<void()> act;
};

class TDemoDriver {
public:
    // folder: where the run's files go (it must exist); limit: the whole run's time, after
    // which the run ends with an error naming the step that waited.
    TDemoDriver(std::string folder, std::chrono::seconds limit);
    ~TDemoDriver();
    TDemoDriver(const TDemoDriver&) = delete;
    TDemoDriver& operator=(const TDemoDriver&) = delete;

    // The whole road of the declaration, from "Conectar" to the exports and closing the
    // main form.
    void PlanDeclaration();
    // "Conectar" and "Desconectar" Veces times over, each time until the form shows the new
    // state, then closing the main form.
    void PlanDesconexiones(int Veces);
    void Add(TDemoStep step) { steps_.push_back(std::move(step)); }

    // Installs the timer and the answering functions; the application's loop then runs the
    // steps. Uninstall before the units stop.
    void Install();
    void Uninstall();
    // 0 when every step ran and no error box showed; otherwise 1, with the reason in the log
    // and on the standard error.
    int Result() const;

    // Takes the next step when it is ready (the timer calls it); fails the run past the time.
    void Tick();

    // A line of the run's log (demo.log in the folder, and the standard output).
    void Note(const std::string& line);

private:
    // Ends the process at once: a step that cannot go on would otherwise leave the loop
    // waiting forever.
    [[noreturn]] void Fail(const std::string& why);

    int AnswerBox(const TMessageBoxRequest& request);

    // What the steps see and do.
    static TCustomForm* MainForm();
    // The visible, active form of that class (by name), or null.
    static TCustomForm* ActiveFormOf(const char16_t* className);
    static TCustomForm* VisibleFormOf(const char16_t* className);
    TControl* ControlOf(TComponent* form, const char16_t* name);
    void Click(TControl* control, bool right = false);
    void Type(const std::string& text);
    void ClearAndType(TControl* control, const std::string& text);
    // The screen's visible windows as a PNG in the folder.
    void Screenshot(const std::string& name);
    void WriteText(const std::string& name, const String& text);
    // The main form's controls the road uses by their kind.
    TcxCustomComboBox* Combo(const char16_t* name);
    TcxCustomCheckListBox* ListaTiposIva();
    static bool MainFormReady();
    // The road's parts, in the order PlanDeclaration takes them.
    void PlanConnect();
    void PlanConsulta();
    void PlanValidar();
    void PlanFichero();
    void PlanExportar();
    void PlanImprimir();
    // Steps that open a combo box's list, choose with a key and check the choice.
    void PlanComboChoice(const std::string& what, const char16_t* name, Word key, const std::string& shot);
    // The rows of the data module's result table (a source of its own: the data-access
    // headers and the editors' do not meet in one).
    static int FilasDatos();
    // The screen point of the grid's top-left cell, whose click selects every row (false when
    // the control is no grid or the cell is not shown); whether every row is selected.
    static bool EsquinaRejilla(TControl* control, TPoint& at);
    static bool RejillaSeleccionada(TControl* control);

    std::string folder_;
    std::chrono::steady_clock::time_point deadline_;
    std::vector<TDemoStep> steps_;
    std::size_t next_ = 0;
    bool busy_ = false;
    bool finished_ = false;
    std::uintptr_t timer_ = 0;
    std::vector<std::string> errors_;
    std::vector<std::string> boxes_;  // box texts seen since the last step that took them
    std::string stepStartedAt_;
    std::chrono::steady_clock::time_point stepSince_;
    std::function<int(const TMessageBoxRequest&)> previousBoxAnswer_;
    std::thread watchdog_;
    std::mutex watchMutex_;
    std::condition_variable watchStop_;
    bool watchDone_ = false;
    std::string lastStep_ = "start-up";
};
