// The main form's outputs, driven through the form over the stand-in's sample ERP: "Genera Sop.
// Magnético" opening the file form (only with rows) and the file it writes; the grid's
// "Exportar" writing the selected rows in the five formats, each read back by a reader that is
// not ours, with the file-name rules of the save dialog; and "Imprimir" printing the log to a
// PDF whose text pdftotext reads back.
#include "AppStandIn.h"
#include "EntradaFormulario.h"
#include "FormularioEditores.h"
#include "ErpEsperado.h"
#include "FrmMainEsquemasControles.h"
#include "PulsaGeneraSoporte.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "tests/support/OutsideReaders.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/KnownRewriteNames.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Tabla = std::vector<std::vector<std::string>>;

// Rows of cells from a reader's output: cells separated by the unit separator, rows by lines.
Tabla Celdas(const std::string& salida) {
    Tabla tabla;
    std::istringstream lineas(salida);
    for (std::string linea; std::getline(lineas, linea);) {
        std::vector<std::string> fila;
        std::size_t desde = 0;
        for (std::size_t hasta; (hasta = linea.find('\x1f', desde)) != std::string::npos; desde = hasta + 1)
            fila.push_back(linea.substr(desde, hasta - desde));
        fila.push_back(linea.substr(desde));
        tabla.push_back(fila);
    }
    return tabla;
}

// An amount as the grid shows it with the pinned Spanish settings: "###,###,##0.00".
std::string Importe(Int64 cents) {
    std::string entero = std::to_string((cents < 0 ? -cents : cents) / 100);
    for (int i = int(entero.size()) - 3; i > 0; i -= 3) entero.insert(std::size_t(i), ".");
    const Int64 resto = (cents < 0 ? -cents : cents) % 100;
    return (cents < 0 ? "-" : "") + entero + "," + (resto < 10 ? "0" : "") + std::to_string(resto);
}

// The grid's cells of a row of DATOS, in its columns' order (TIPO_NUMFAC is not shown).
std::vector<std::string> Fila(const Row& r) {
    return {std::to_string(r.linea), r.codigo, r.descripcion, r.domicilio, r.poblacion, r.provincia, r.cp, r.cif,
            Importe(r.suma), Importe(r.contado), Importe(r.quarters[0]), Importe(r.quarters[1]),
            Importe(r.quarters[2]), Importe(r.quarters[3])};
}

const std::vector<std::string> Titulos{"L.",  "CODIGO", "DESCRIPCION", "DOMICILIO", "POBLACION", "PROVINCIA", "CP",
                                       "CIF", "SUMA",   "CONTADO",     "1º TRIM.",  "2º TRIM.",  "3º TRIM.", "4º TRIM."};

// Printing with no print service for the scope: no lp on the PATH, no default destination,
// jobs saved in the folder given; the environment is given back afterwards.
class SinServicioDeImpresion {
public:
    SinServicioDeImpresion(const std::string& carpeta, const std::string& path) {
        for (const char* name : {"QV_PRINT_DIR", "PRINTER", "LPDEST", "PATH"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? v : "", v != nullptr});
        }
        setenv("QV_PRINT_DIR", carpeta.c_str(), 1);
        setenv("PATH", path.c_str(), 1);
        unsetenv("PRINTER");
        unsetenv("LPDEST");
    }
    ~SinServicioDeImpresion() {
        for (const Saved& e : saved_) {
            if (e.set) setenv(e.name.c_str(), e.value.c_str(), 1);
            else unsetenv(e.name.c_str());
        }
    }
    SinServicioDeImpresion(const SinServicioDeImpresion&) = delete;
    SinServicioDeImpresion& operator=(const SinServicioDeImpresion&) = delete;

private:
    struct Saved {
        std::string name, value;
        bool set;
    };
    std::vector<Saved> saved_;
};

class SalidasTest : public AppStandInTest, protected EntradaFormulario {
protected:
    void SetUp() override {
        AppStandInTest::SetUp();
        DMEsquema = datos.get();
        previous = SetMessageBoxAnswer([this](const TMessageBoxRequest& r) {
            boxes.push_back(StringToUtf8(r.Text));
            return IDOK;
        });
        form = new TFrmMainEsquemas(Application);
        form->CarpetaInicio = Folder();  // no settings file: no start-up connect
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        SetSaveDialogAnswer(nullptr);
        form->Free();
        Application->ProcessMessages();
        SetMessageBoxAnswer(previous);
        DMEsquema = nullptr;
        AppStandInTest::TearDown();
    }

    // "Conectar" and "Aceptar" on the layout; every VAT type ticked.
    SampleCompany Conectado(const char* name) {
        const SampleLayout& l = erp->Layout(name);
        AceptaConexion(datos.get(), Valores(l.schema, l.password));
        form->Estado().Conectado();
        for (TTipoIva& tipo : form->Estado().ListaTiposIva) tipo.Marcado = true;
        form->MuestraEstado();
        return LatestCompanies(l).front();
    }
    void Pulsa(const Char* boton) {
        Click(form, boton);
        Application->ProcessMessages();
    }
    // What "Consultar" must give for the layout's first company with every type ticked.
    std::vector<Row> Filas(const char* name, const SampleCompany& c) const {
        return Expected(erp->Layout(name), c, EveryType);
    }

    // Presses "Genera Sop. Magnético"; the script runs in the file form once it is active (and
    // the form is then cancelled unless the script closed it). Answers whether a file form
    // showed.
    bool PulsaGeneraSoporte(const std::function<void(TFrmGeneraFichero*)>& script) {
        return ::PulsaGeneraSoporte([this] { Pulsa(u"cxButton1"); }, script);
    }

    // "Exportar" from the grid's popup menu with the save dialog answered: the name typed and
    // the filter chosen (or cancelled).
    void Exporta(const std::string& nombre, Integer filtro, bool acepta = true) {
        SetSaveDialogAnswer([=, this](TSaveDialog& d) {
            dialogName = d.FileName();
            dialogFilter = d.Filter();
            d.SetFileName(Utf8ToString(nombre));
            d.SetFilterIndex(filtro);
            return acepta;
        });
        form->Exportar1->Click();
        SetSaveDialogAnswer(nullptr);
    }

    // Selects the first rows of the grid as the user does: a click on the first row's
    // indicator, a Shift+click on the last one's.
    void SeleccionaFilas(int filas) {
        TControl* grid = Control(form, u"GridBusqueda");
        auto indicador = [&](int fila) {
            const TRect r = CeldaRejilla(form, u"GridBusqueda", 0, fila);
            ClickAt(grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            Application->ProcessMessages();
        };
        indicador(1);
        InjectKey(VK_SHIFT, true);
        indicador(filas);
        InjectKey(VK_SHIFT, false);
        Application->ProcessMessages();
    }
    // Selects a rectangle from the first cell down: Shift and the down arrow.
    void SeleccionaColumna(int filas) {
        dynamic_cast<TWinControl*>(Control(form, u"GridBusqueda"))->SetFocus();
        InjectKey(VK_SHIFT, true);
        for (int i = 1; i < filas; ++i) InjectKeyStroke(VK_DOWN);
        InjectKey(VK_SHIFT, false);
        Application->ProcessMessages();
    }

    std::vector<std::string> Ficheros() const {
        std::vector<std::string> nombres;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename() != "user.reg") nombres.push_back(e.path().filename().string());
        std::sort(nombres.begin(), nombres.end());
        return nombres;
    }

    TFrmMainEsquemas* form = nullptr;
    TMessageBoxAnswer previous;
    std::vector<std::string> boxes;
    String dialogName, dialogFilter;
};

// ---- "Genera Sop. Magnético"

TEST_F(SalidasTest, GeneraSoporteOpensTheFileFormOnlyWithRows) {
    const SampleCompany c = Conectado("BELMIRA");
    auto nunca = [](TFrmGeneraFichero*) { ADD_FAILURE() << "the file form opened"; };
    EXPECT_FALSE(PulsaGeneraSoporte(nunca)) << "before Consultar";
    // Months from December to January: an empty result (the counterparts without an id are
    // listed whatever they reach, the threshold alone leaves them).
    form->Estado().DesdeMes = 12;
    form->Estado().HastaMes = 1;
    form->MuestraEstado();
    Pulsa(u"BtnConsultar");
    ASSERT_EQ(datos->DATOS->RecordCount(), 0);
    EXPECT_FALSE(PulsaGeneraSoporte(nunca)) << "an empty result";
    EXPECT_TRUE(boxes.empty());

    form->Estado().DesdeMes = 1;
    form->Estado().HastaMes = 12;
    form->MuestraEstado();
    Pulsa(u"BtnConsultar");
    const std::vector<Row> filas = Filas("BELMIRA", c);
    ASSERT_EQ(datos->DATOS->RecordCount(), Integer(filas.size()));
    const std::string carpeta = StringToUtf8(Folder());
    EXPECT_TRUE(PulsaGeneraSoporte([&](TFrmGeneraFichero* f) {
        EXPECT_EQ(f->Caption(), u"Generar soporte magnético 347");
        EXPECT_EQ(f->Owner(), Application);
        EXPECT_EQ(f->nPERIODO, Integer(c.periodo));
        EXPECT_EQ(StringToUtf8(f->CIF), c.cif);
        EXPECT_EQ(StringToUtf8(f->DESEMP), c.name);
        TypeInto(f, u"EditDirectorio", carpeta);
        TypeInto(f, u"EditPersona", "Ana Lopez");
        TypeInto(f, u"EditTelefono", "953123456");
        Click(f, u"cxButton1");
    }));
    EXPECT_EQ(boxes, std::vector<std::string>{"Fichero Generado correctamente"});
    EXPECT_EQ(ReadFileBytes((folder / "347.TXT").string()), ExpectedFile(c, "Ana Lopez", "953123456", filas));
    EXPECT_EQ(Application->FindComponent(u"FrmGeneraFichero"), nullptr) << "the form is freed";
}

// The contact telephone the declarant record carries is nine digits; any other, written as
// typed, is a finding of the declarant in the log, which shows after "Generar" (once, however
// often the file is written again), after what "Validar" found.
TEST_F(SalidasTest, GeneraSoporteLogsATelephoneThatIsNotNineDigits) {
    const SampleCompany c = Conectado("BELMIRA");
    Pulsa(u"BtnConsultar");
    Pulsa(u"cxButton2");
    const std::vector<Row> filas = Filas("BELMIRA", c);
    const std::vector<std::string> validacion = ExpectedLog(c, filas);
    const std::string carpeta = StringToUtf8(Folder());
    auto lineas = [&] {
        std::vector<std::string> texto;
        for (const String& linea : LineasLog(form)) texto.push_back(StringToUtf8(linea));
        return texto;
    };
    auto genera = [&](const std::string& telefono) {
        EXPECT_TRUE(PulsaGeneraSoporte([&](TFrmGeneraFichero* f) {
            TypeInto(f, u"EditDirectorio", carpeta);
            TypeInto(f, u"EditPersona", "Ana Lopez");
            TypeInto(f, u"EditTelefono", telefono);
            Click(f, u"cxButton1");
        }));
        EXPECT_EQ(ReadFileBytes((folder / "347.TXT").string()), ExpectedFile(c, "Ana Lopez", telefono, filas)) << telefono;
    };
    genera("953123456");
    EXPECT_EQ(lineas(), validacion) << "nine digits: nothing to say";
    std::vector<std::string> conTelefono = validacion;
    conTelefono.push_back("Nº REG. 0: Contenido incorrecto en Teléfono del declarante");
    for (const char* telefono : {"95312345", "953 12 34", "95312345X"}) {
        genera(telefono);
        EXPECT_EQ(lineas(), conTelefono) << telefono;
        EXPECT_TRUE(Control(form, u"PanelErrores")->Visible()) << telefono;
    }
}

// Each counterpart is Spanish or foreign by itself: with the first VAT type unticked when the
// button is pressed, the Spanish records keep their provinces and the file is the same. A
// cancelled form is freed too and writes nothing.
TEST_F(SalidasTest, GeneraSoporteDecidesForeignPerCounterpart) {
    const SampleCompany c = Conectado("V19");
    Pulsa(u"BtnConsultar");
    const std::vector<Row> filas = Filas("V19", c);
    ASSERT_EQ(datos->DATOS->RecordCount(), Integer(filas.size()));
    const std::string carpeta = StringToUtf8(Folder());
    EXPECT_TRUE(PulsaGeneraSoporte([&](TFrmGeneraFichero* f) { Click(f, u"cxButton2"); }));
    EXPECT_EQ(Application->FindComponent(u"FrmGeneraFichero"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "347.TXT"));
    EXPECT_TRUE(boxes.empty());
    for (bool primero : {true, false}) {
        MarcaTipo(form, 0, primero ? 1 : 0);  // after Consultar, in the list itself
        std::filesystem::remove(folder / "347.TXT");
        EXPECT_TRUE(PulsaGeneraSoporte([&](TFrmGeneraFichero* f) {
            EXPECT_EQ(f->nPERIODO, Integer(c.periodo));
            TypeInto(f, u"EditDirectorio", carpeta);
            TypeInto(f, u"EditPersona", "Ana Lopez");
            TypeInto(f, u"EditTelefono", "953123456");
            Click(f, u"cxButton1");
        }));
        EXPECT_EQ(ReadFileBytes((folder / "347.TXT").string()), ExpectedFile(c, "Ana Lopez", "953123456", filas))
            << (primero ? "first type ticked" : "first type unticked");
        EXPECT_EQ(Application->FindComponent(u"FrmGeneraFichero"), nullptr);
    }
}

// ---- "Exportar"

class SalidasExportTest : public SalidasTest {
protected:
    void SetUp() override {
        SalidasTest::SetUp();
        c = Conectado("BELMIRA");
        Pulsa(u"BtnConsultar");
        filas = Filas("BELMIRA", c);
        ASSERT_GE(filas.size(), 5u);
    }
    // Runs a python snippet over the file with an interpreter that has the module; empty when
    // there is none.
    std::string Python(const std::string& module, const std::string& script, const std::string& file) {
        const std::string python = PythonWithModule(module);
        if (python.empty()) return std::string();
        const ReaderRun run = RunReader(python + " -c \"" + script + "\" '" + file + "'");
        EXPECT_EQ(run.status, 0) << script;
        return run.out;
    }
    std::string Ruta(const std::string& nombre) const { return (folder / nombre).string(); }

    TScopedFormatSettings spanish{u"es-ES"};
    SampleCompany c;
    std::vector<Row> filas;
};

// Three rows selected: each format holds the titles and exactly those rows, as its reader
// sees them. The worksheet keeps the amounts as numbers.
TEST_F(SalidasExportTest, TheSelectedRowsInEachFormat) {
    SeleccionaFilas(3);
    Tabla esperada{Titulos};
    for (std::size_t i = 0; i < 3; ++i) esperada.push_back(Fila(filas[i]));
    struct Case {
        const char* what;
        Integer filtro;
        const char* fichero;
        const char* module;
        std::string script;
    } const cases[] = {
        {"csv", 2, "salida.csv", "csv",
         "import csv,sys; [print('\\x1f'.join(r)) for r in csv.reader(open(sys.argv[1], encoding='cp1252', "
         "newline=''), delimiter=';')]"},
        {"html", 3, "salida.htm", "html5lib",
         "import html5lib,sys; doc = html5lib.parse(open(sys.argv[1], 'rb').read(), treebuilder='etree', "
         "namespaceHTMLElements=False, transport_encoding='cp1252'); [print('\\x1f'.join(''.join(td.itertext()) "
         "for td in tr.findall('td'))) for tr in doc.iter('tr')]"},
        {"text", 5, "salida.txt", "sys",
         "import sys; [print(l) for l in open(sys.argv[1], encoding='cp1252', newline='').read().replace('\\t', "
         "'\\x1f').split('\\r\\n')]"},
    };
    for (const Case& k : cases) {
        Exporta(Ruta("salida"), k.filtro);
        const std::string salida = Python(k.module, k.script, Ruta(k.fichero));
        if (salida.empty()) {
            ADD_FAILURE() << k.what << ": no python3 with " << k.module;
            continue;
        }
        EXPECT_EQ(Celdas(salida), esperada) << k.what;
    }
    EXPECT_EQ(dialogName, u"archivo1");
    EXPECT_EQ(dialogFilter, FiltroExportacion);

    // The worksheet: texts as texts, amounts as numbers.
    Exporta(Ruta("salida"), 1);
    const std::string hoja = Python(
        "xlrd",
        "import xlrd,sys; s = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252').sheet_by_index(0); "
        "[print('\\x1f'.join(('%.2f' % c.value if c.ctype == 2 else str(c.value)) for c in s.row(r))) "
        "for r in range(s.nrows)]",
        Ruta("salida.xls"));
    ASSERT_FALSE(hoja.empty()) << "no python3 with xlrd";
    const Tabla leida = Celdas(hoja);
    ASSERT_EQ(leida.size(), 4u);
    EXPECT_EQ(leida[0], Titulos);
    for (std::size_t i = 0; i < 3; ++i) {
        const Row& r = filas[i];
        auto numero = [](Int64 cents) { return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100); };
        ASSERT_EQ(leida[i + 1].size(), Titulos.size());
        EXPECT_EQ(leida[i + 1][0], std::to_string(r.linea) + ".00");
        EXPECT_EQ(leida[i + 1][2], r.descripcion);
        EXPECT_EQ(leida[i + 1][7], r.cif);
        EXPECT_EQ(leida[i + 1][8], numero(r.suma));
        EXPECT_EQ(leida[i + 1][13], numero(r.quarters[3]));
    }

    // The formatted text: every cell of the selected rows, and none of the next row's tax id.
    Exporta(Ruta("salida"), 4);
    const std::string python = PythonWithModule("html");
    ASSERT_TRUE(ToolOnPath("unrtf") && !python.empty()) << "no unrtf (package unrtf) or python3";
    const ReaderRun rtf = RunReader("sh -c \"unrtf --html '" + Ruta("salida.rtf") + "' 2>/dev/null | " + python +
                                    " -c \\\"import html,re,sys; print(html.unescape(re.sub('<[^>]*>', '', "
                                    "sys.stdin.read())))\\\"\"");
    EXPECT_EQ(rtf.status, 0);
    const std::string& texto = rtf.out;
    for (std::size_t i = 0; i < 3; ++i)
        for (const std::string& celda : Fila(filas[i])) {
            if (!celda.empty()) {
                EXPECT_NE(texto.find(celda), std::string::npos) << celda << " in " << texto;
            }
        }
    EXPECT_EQ(texto.find(filas[3].cif + "\n"), std::string::npos) << "the fourth row was not selected";
    EXPECT_EQ(Ficheros(), (std::vector<std::string>{"salida.csv", "salida.htm", "salida.rtf", "salida.txt", "salida.xls"}));
}

// The extension of the chosen filter is added unless the name's last three characters already
// are it; a cancelled dialog or a filter outside the five writes nothing.
// A rectangle the keyboard selected: only its cells.
TEST_F(SalidasExportTest, TheSelectedRectangle) {
    SeleccionaColumna(3);
    Exporta(Ruta("rectangulo"), 2);
    const std::string salida = Python(
        "csv",
        "import csv,sys; [print('\\x1f'.join(r)) for r in csv.reader(open(sys.argv[1], encoding='cp1252', "
        "newline=''), delimiter=';')]",
        Ruta("rectangulo.csv"));
    ASSERT_FALSE(salida.empty()) << "no python3 with the csv module";
    EXPECT_EQ(Celdas(salida), (Tabla{{"L."}, {"1"}, {"2"}, {"3"}}));
}

TEST_F(SalidasExportTest, FileNameRules) {
    SeleccionaFilas(1);
    struct Case {
        const char* typed;
        Integer filtro;
        bool acepta;
        const char* written;  // null: nothing
    } const cases[] = {
        {"a.XLS", 1, true, "a.XLS"},       {"b", 1, true, "b.xls"},        {"c.xlsx", 1, true, "c.xlsx.xls"},
        {"d.xls", 2, true, "d.xls.csv"},   {"e.Htm", 3, true, "e.Htm"},    {"f.txt", 4, true, "f.txt.rtf"},
        {"g", 5, true, "g.txt"},           {"h", 1, false, nullptr},        {"i", 6, true, nullptr},
        {"j", 0, true, nullptr},
    };
    for (const Case& k : cases) {
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename() != "user.reg") std::filesystem::remove(e.path());
        Exporta(Ruta(k.typed), k.filtro, k.acepta);
        const std::vector<std::string> expected =
            k.written ? std::vector<std::string>{k.written} : std::vector<std::string>{};
        EXPECT_EQ(Ficheros(), expected) << k.typed << " with filter " << k.filtro;
    }
    EXPECT_TRUE(boxes.empty());
}

// ---- Where the outputs write

// Runs Work in a child process as a user for whom file modes hold: a child of root gives up
// root for the "nobody" user first. What Work answers (or the message of what it raised) comes
// back through a pipe.
std::string ComoUsuario(const std::function<std::string()>& Work) {
    int tubo[2];
    if (::pipe(tubo) != 0) {
        ADD_FAILURE() << "no pipe";
        return std::string();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(tubo[0]);
        std::string answer = "could not give up root";
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
            try {
                answer = Work();
            } catch (const Exception& e) {
                answer = StringToUtf8(e.Message());
            } catch (...) {
                answer = "an unknown exception";
            }
        }
        for (std::size_t hecho = 0; hecho < answer.size();) {
            const ssize_t n = ::write(tubo[1], answer.data() + hecho, answer.size() - hecho);
            if (n <= 0) break;
            hecho += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(tubo[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, std::size_t(n));
    ::close(tubo[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    return answer;
}

// This thread as a user for whom file modes hold while it lives: a thread of root gives up root
// for the "nobody" user, for itself alone (the process keeps root to take it back).
class TUsuarioEnEsteHilo {
public:
    TUsuarioEnEsteHilo() {
        if (::geteuid() != 0) return;
        grupo_ = ::syscall(SYS_setresgid, 65534, 65534, 0) == 0;
        usuario_ = grupo_ && ::syscall(SYS_setresuid, 65534, 65534, 0) == 0;
        EXPECT_TRUE(usuario_) << "could not give up root";
    }
    ~TUsuarioEnEsteHilo() {
        if (usuario_) EXPECT_EQ(::syscall(SYS_setresuid, 0, 0, 0), 0);
        if (grupo_) EXPECT_EQ(::syscall(SYS_setresgid, 0, 0, 0), 0);
    }
    TUsuarioEnEsteHilo(const TUsuarioEnEsteHilo&) = delete;
    TUsuarioEnEsteHilo& operator=(const TUsuarioEnEsteHilo&) = delete;

private:
    bool grupo_ = false, usuario_ = false;
};

std::filesystem::perms Modo(const std::filesystem::path& p) {
    return std::filesystem::symlink_status(p).permissions() & std::filesystem::perms::all;
}

class SalidasFicherosTest : public SalidasExportTest {
protected:
    // "Genera Sop. Magnético" into the folder, the form filled in; Work runs when the form is.
    bool GeneraEn(const std::filesystem::path& carpeta, const std::function<void(TFrmGeneraFichero*)>& Work) {
        return PulsaGeneraSoporte([&](TFrmGeneraFichero* f) {
            TypeInto(f, u"EditDirectorio", carpeta.string() + "/");
            TypeInto(f, u"EditPersona", "Ana Lopez");
            TypeInto(f, u"EditTelefono", "953123456");
            Application->ProcessMessages();
            Work(f);
        });
    }
    std::string Declaracion() const { return ExpectedFile(c, "Ana Lopez", "953123456", filas); }
};

// Another user who may create names in a folder shared with a group plants links, under the
// first names a temporary file beside the output will try, to a private file of the user:
// neither an export nor the declaration writes through them or widens the private file's mode,
// and the output ends a plain file with its own mode and the new contents.
TEST_F(SalidasFicherosTest, ALinkAnotherUserPlantsBesideTheOutputIsNeverFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting as another user needs root to give up";
    SeleccionaFilas(3);
    const auto compartida = folder / "compartida";
    std::filesystem::create_directories(compartida);
    ASSERT_EQ(::chown(compartida.c_str(), 0, 65534), 0);
    std::filesystem::permissions(compartida, std::filesystem::perms(0770));
    const auto secreto = folder / "secreto";
    const struct {
        const char* what;
        const char* fichero;
        std::function<void()> escribe;
    } salidas[] = {
        {"Exportar", "salida.csv", [&] { Exporta((compartida / "salida.csv").string(), 2); }},
        {"Genera Sop. Magnético", "347.TXT",
         [&] {
             EXPECT_TRUE(GeneraEn(compartida, [](TFrmGeneraFichero* f) { Click(f, u"cxButton1"); }));
             EXPECT_EQ(boxes, std::vector<std::string>{"Fichero Generado correctamente"});
             EXPECT_EQ(ReadFileBytes((compartida / "347.TXT").string()), Declaracion());
         }},
    };
    for (const auto& s : salidas) {
        SCOPED_TRACE(s.what);
        boxes.clear();
        std::ofstream(secreto, std::ios::binary) << "privado";
        std::filesystem::permissions(secreto, std::filesystem::perms(0600));
        const auto fichero = compartida / s.fichero;
        std::ofstream(fichero, std::ios::binary) << "antiguo";
        std::filesystem::permissions(fichero, std::filesystem::perms(0644));
        qv::test::TKnownRewriteNames nombres;
        std::vector<std::string> trampas;
        for (std::uint64_t n = 1; n <= 3; ++n) trampas.push_back(nombres.Beside(fichero.string(), n));
        ASSERT_EQ(ComoUsuario([&] {
                      for (const std::string& trampa : trampas)
                          if (::symlink(secreto.c_str(), trampa.c_str()) != 0) return trampa;
                      return std::string("planted");
                  }),
                  "planted");

        s.escribe();
        EXPECT_EQ(nombres.Tried(), trampas.size() + 1) << "every planted name was tried and passed by";
        EXPECT_EQ(ReadFileBytes(secreto.string()), "privado") << "nothing written through the link";
        EXPECT_EQ(Modo(secreto), std::filesystem::perms(0600));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(fichero)));
        EXPECT_NE(ReadFileBytes(fichero.string()), "antiguo");
        EXPECT_EQ(Modo(fichero), std::filesystem::perms(0644));
        for (const std::string& trampa : trampas) std::filesystem::remove(trampa);
    }
}

// A file the user made read-only in the user's own folder is not replaced: the export says it
// cannot create the file, the declaration says in Spanish that it may not write it, and the
// file keeps its bytes with nothing left beside it.
TEST_F(SalidasFicherosTest, AFileTheUserMadeReadOnlyIsNotReplaced) {
    SeleccionaFilas(3);
    const auto propia = folder / "propia";
    std::filesystem::create_directories(propia);
    if (::geteuid() == 0) ASSERT_EQ(::chown(propia.c_str(), 65534, 65534), 0);
    const std::string csv = (propia / "salida.csv").string();
    const std::string txt = (propia / "347.TXT").string();
    const struct {
        const char* what;
        std::string fichero;
        std::function<std::string()> escribe;  // in the user's process: what the user is told
        std::string dicho;
    } salidas[] = {
        {"Exportar", csv,
         [&] {
             Exporta(csv, 2);
             return std::string("exported");
         },
         "Cannot create file \"" + csv + "\". " + std::strerror(EACCES)},
        {"Genera Sop. Magnético", txt, nullptr,
         "No se pudo escribir el fichero \"" + txt +
             "\": no tiene permiso para escribir en esa carpeta o en ese fichero."},
    };
    for (const auto& s : salidas) {
        SCOPED_TRACE(s.what);
        std::ofstream(s.fichero, std::ios::binary) << "antiguo";
        if (::geteuid() == 0) ASSERT_EQ(::chown(s.fichero.c_str(), 65534, 65534), 0);
        std::filesystem::permissions(s.fichero, std::filesystem::perms(0444));
        std::string dicho;
        if (s.escribe) {
            dicho = ComoUsuario(s.escribe);
        } else {
            // The windows answer their own thread only, which a forked child's is not: the
            // button is pressed on this thread, as the user for the time of the click.
            EXPECT_TRUE(GeneraEn(propia, [&](TFrmGeneraFichero* f) {
                boxes.clear();
                {
                    TUsuarioEnEsteHilo usuario;
                    Click(f, u"cxButton1");
                    Application->ProcessMessages();
                }
                for (const std::string& b : boxes) dicho += b;
            }));
        }
        EXPECT_EQ(dicho, s.dicho);
        EXPECT_EQ(ReadFileBytes(s.fichero), "antiguo");
        EXPECT_EQ(Modo(s.fichero), std::filesystem::perms(0444));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(propia), std::filesystem::directory_iterator()),
                  1)
            << "nothing left beside it";
        std::filesystem::remove(s.fichero);
    }
}

// ---- "Imprimir"

TEST_F(SalidasTest, ImprimirPrintsTheLogToAPdf) {
    const SampleCompany c = Conectado("SARVENTO");
    Pulsa(u"BtnConsultar");
    Pulsa(u"cxButton2");
    const std::vector<std::string> log = ExpectedLog(c, Filas("SARVENTO", c));
    ASSERT_FALSE(log.empty()) << "the sample has findings";
    ASSERT_TRUE(ToolOnPath("pdftotext")) << "no pdftotext (poppler-utils)";
    const std::string pdftotext = RunReader("sh -c 'command -v pdftotext'").out;

    // No print service: the job is saved as a PDF in QV_PRINT_DIR.
    const std::filesystem::path salida = folder / "impresos";
    std::filesystem::create_directories(salida);
    {
        SinServicioDeImpresion entorno(salida.string(), (folder / "sin-lp").string());
        Pulsa(u"cxButton3");
    }
    EXPECT_TRUE(boxes.empty());

    std::vector<std::string> pdfs;
    for (const auto& e : std::filesystem::directory_iterator(salida)) pdfs.push_back(e.path().string());
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(std::filesystem::path(pdfs[0]).filename().string().rfind("Log ", 0), 0u) << pdfs[0];
    const std::string tool = pdftotext.substr(0, pdftotext.find('\n'));
    const std::string info = RunReader(tool.substr(0, tool.rfind('/') + 1) + "pdfinfo '" + pdfs[0] + "'").out;
    EXPECT_NE(info.find("Title:           Log\n"), std::string::npos) << info;
    std::istringstream texto(RunReader(tool + " -layout '" + pdfs[0] + "' -").out);
    // The text read back from the page spaces words as it measures them: a run of blanks (the
    // padding of an id in parentheses) may come back as one.
    auto unBlanco = [](std::string linea) {
        linea.erase(std::unique(linea.begin(), linea.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                    linea.end());
        return linea;
    };
    std::vector<std::string> lineas, esperadas;
    for (std::string linea; std::getline(texto, linea);) {
        const auto first = linea.find_first_not_of(" \f");
        if (first == std::string::npos) continue;
        lineas.push_back(unBlanco(linea.substr(first, linea.find_last_not_of(' ') - first + 1)));
    }
    for (const std::string& linea : log) esperadas.push_back(unBlanco(linea));
    // A log line wider than the page goes on in the next printed line: the words, in their
    // order, are what is compared.
    auto seguido = [](const std::vector<std::string>& partes) {
        std::string texto;
        for (const std::string& parte : partes) texto += (texto.empty() ? "" : " ") + parte;
        return texto;
    };
    EXPECT_EQ(seguido(lineas), seguido(esperadas));
    EXPECT_GE(lineas.size(), esperadas.size());
}

}  // namespace
