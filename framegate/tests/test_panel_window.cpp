// The factory panel's window on the offscreen platform: what it shows for
// each camera type with and without the access code, and the window shown
// through the C interface over the simulated cameras, from the buttons to a
// firmware download with its confirmation.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <fstream>
#include <future>
#include <numeric>
#include <thread>

#include "ccdusb.h"
#include "factory_form.h"
#include "kv_test_folders.h"
#include "panel_layout.h"
#include "panel_texts.h"
#include "sim_camera.h"

using namespace framegate::panel;

namespace {

// A backend that shows a camera of one type and records nothing.
class FakeBackend : public PanelBackend {
 public:
  FakeBackend(int type, bool privileged) {
    state_.deviceId = 1;
    state_.cameraType = type;
    state_.privileged = privileged;
    state_.moduleNo = "MOD-" + std::to_string(type);
    state_.serialNo = "SER-" + std::to_string(type);
    state_.layout = panelLayout(type, privileged, false);
  }
  PanelState state() const override { return state_; }
  std::array<std::string, 3> readVersions() override { return {}; }
  void writeIdentity(const std::string&, const std::string&, const std::string&) override {}
  void storeConfiguration() override {}
  void storeData() override {}
  void startCalibration() override {}
  std::optional<int> readCalibrationVoltage() override { return std::nullopt; }
  std::string setVoltage(const std::string&) override { return {}; }
  std::string setBurstFrameTime(const std::string&) override { return {}; }
  std::string setBurstCount(const std::string&) override { return {}; }
  void hardwareReset(bool) override {}
  void softwareReset(bool) override {}
  void setFlashWriteAllowed(bool) override {}
  void directSoftTrigger() override {}
  void softTrigger() override {}
  void setReferenceCompensationOff(bool) override {}
  void setMultiSampling(bool) override {}
  void setCalVoltage(int) override {}
  void setCalVoltage2(int) override {}
  void setPhase(int, int, int) override {}
  std::optional<SentPhases> sendChangedPhases() override { return std::nullopt; }
  ChosenFile checkChosenFile(const std::string&) override { return {}; }
  DownloadPlan prepareDownload(const std::string&) override { return {}; }
  bool startDownload() override { return false; }
  DownloadStatus downloadStatus() override { return {}; }
  std::optional<QueueCounts> queueCounts() const override { return std::nullopt; }

 private:
  PanelState state_;
};

// Whether a control of the form is seen once its page is chosen: neither it
// nor a group around it is hidden, and its tab is shown.
bool seen(const QWidget& form, const char* name) {
  const auto* widget = form.findChild<QWidget*>(name);
  if (widget == nullptr) {
    qWarning("no control %s", name);
    return false;
  }
  const auto* tabs = form.findChild<QTabWidget*>("RzPageControl1");
  for (const QWidget* w = widget; w != nullptr && w != &form; w = w->parentWidget()) {
    const int tab = tabs->indexOf(const_cast<QWidget*>(w));
    if (tab >= 0) return tabs->isTabVisible(tab);
    if (w->isHidden()) return false;
  }
  return true;
}

// Saves what the window shows, for people to look at.
void keepPicture(QWidget& window, const QString& name) {
  const QByteArray folder = qgetenv("KV_ARTEFACTS_DIR");
  if (!folder.isEmpty()) window.grab().save(QDir(QString::fromUtf8(folder)).filePath(name));
}

// Answers the next message box that opens with `button`, keeping its text: a
// timer looks for it, also from inside the box's own event loop.
void answerNextMessageBox(QMessageBox::StandardButton button, QString* text) {
  auto* poll = new QTimer(qApp);  // deletes itself once it has answered
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, button, text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll->stop();
    poll->deleteLater();
    if (text) *text = box->text();
    box->button(button)->click();
  });
  poll->start();
}

std::string bytesOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

class TestPanelWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void eachControlIsShownAsTheCameraTypeAndTheCodeSay_data();
  void eachControlIsShownAsTheCameraTypeAndTheCodeSay();
  void typeValuesFollowTheCamera();
  void shownThroughTheEngineItTalksToItsCamera();
  void aDownloadIsConfirmedShowsProgressAndEnds();
  void onlyTheApplicationsThreadMayShowIt();
  void theEngineStopClosesEveryBoxAndDialogOfTheWindow_data();
  void theEngineStopClosesEveryBoxAndDialogOfTheWindow();
  void theWindowLibraryShowsOnlyItsEntryPoints();

 private:
  QWidget* engineWindow();
  kv::test::TempFolder folder_;
};

void TestPanelWindow::initTestCase() {
  qputenv("KVUSB_BACKEND", "sim");
  qputenv("KVUSB_SIM_SCENARIO", "camera-types");
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder_.path().string()));
  kvsim::bus().setTracing(true);
  QCOMPARE(CCDUSB_InitDevice(), 7);
  for (int dev : {2, 4}) QCOMPARE(CCDUSB_AddDeviceToWorkingSet(dev), 1);  // types 1 and 3
  QCOMPARE(CCDUSB_StartCameraEngine(0), 1);
}

void TestPanelWindow::cleanupTestCase() { CCDUSB_UnInitDevice(); }

// One row per control: where it is seen for camera types 0..6 ('x' seen),
// without the access code and with it.
void TestPanelWindow::eachControlIsShownAsTheCameraTypeAndTheCodeSay_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("plain");
  QTest::addColumn<QString>("privileged");
  const char* rows[][3] = {
      {"GetVersionButton", "xxxxxxx", "xxxxxxx"},  {"F060BLVerEdit", "xx.....", "xx....."},
      {"ModuleSerialBox", ".......", "xxxxxxx"},   {"SetToDeviceButton", ".......", "xxxxxxx"},
      {"StoreDataButton", ".......", "xxxxx.."},   {"RzGroupBox2", ".......", ".x....."},
      {"CalibrationButton", ".......", ".x....."}, {"RzGroupBox3", ".......", "x.xxxxx"},
      {"SpinEdit", ".......", "x.xxx.."},          {"CalibrationUpDown", ".......", "x.xxx.."},
      {"SpinEdit2", ".......", "....x.."},         {"CalibrationUpDown2", ".......", "....x.."},
      {"TriggerButton", ".......", "x..xxxx"},     {"ReferenceCheckBox", ".......", "x..xx.."},
      {"ResetControlBox", "xx.....", "xxxxx.."},   {"StayInBLCheckBox", "xx.....", ".x....."},
      {"NewVersionEdit", "xx.....", "xxxxxxx"},    {"NewVersionLabel", "xx.....", "xxxxxxx"},
      {"StartBitBtn", "xxxxxxx", "xxxxxxx"},       {"FlashWritingGroupBox", "x..xxxx", "x..xxxx"},
      {"DebugTab", ".......", "xxxxxxx"},          {"DebugGroupBox", ".......", ".....x."},
      {"DebugGroupBox2", ".......", ".....x."},    {"StoreConfigButton", ".......", ".....x."},
      {"BurstTimeButton", ".......", "xxxxx.."},   {"BurstTimeEdit", ".......", "xxxxx.."},
      {"SoftTriggerButton", ".......", "xxxxxxx"}, {"RawUsedLabel", ".......", "xxxxxxx"},
      {"OKButton", "xxxxxxx", "xxxxxxx"},
  };
  for (const auto& row : rows) QTest::newRow(row[0]) << row[0] << row[1] << row[2];
}

void TestPanelWindow::eachControlIsShownAsTheCameraTypeAndTheCodeSay() {
  QFETCH(QString, control);
  QFETCH(QString, plain);
  QFETCH(QString, privileged);
  for (int type = 0; type <= 6; ++type) {
    for (const bool code : {false, true}) {
      FakeBackend backend(type, code);
      TFactoryForm form(backend);
      // Shown first for another camera: what it showed then does not carry over.
      FakeBackend other(type == 1 ? 5 : 1, !code);
      TFactoryForm reused(other);
      reused.FormShow();
      form.FormShow();
      const QChar expected = (code ? privileged : plain).at(type);
      QVERIFY2(seen(form, control.toUtf8().constData()) == (expected == 'x'),
               qPrintable(QStringLiteral("type %1, %2").arg(type).arg(code ? "with the code" : "without it")));
    }
  }
}

void TestPanelWindow::typeValuesFollowTheCamera() {
  for (int type = 0; type <= 6; ++type) {
    FakeBackend backend(type, true);
    TFactoryForm form(backend);
    form.FormShow();
    const bool ldr = type >= 2;
    QCOMPARE(form.findChild<QLineEdit*>("FileNameEdit")->text(),
             ldr ? QStringLiteral("*.ldr") : QStringLiteral("*.bin"));
    QCOMPARE(form.findChild<QAbstractButton*>("CameraResetCheckBox")->isChecked(), ldr);
    QCOMPARE(form.findChild<QSpinBox*>("CalibrationUpDown")->maximum(),
             type == 4 || type == 1 || type >= 5 ? 256 : 128);
    QCOMPARE(form.findChild<QLineEdit*>("SerialNoEdit")->text(), QStringLiteral("SER-%1").arg(type));
    QCOMPARE(form.windowTitle(), QStringLiteral("Control Panel"));
    if (type == 5) {
      keepPicture(form, QStringLiteral("factory_panel_type5_factory.png"));
      form.findChild<QTabWidget*>("RzPageControl1")->setCurrentIndex(1);
      keepPicture(form, QStringLiteral("factory_panel_type5_debug.png"));
    }
  }
}

QWidget* TestPanelWindow::engineWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("FactoryForm")) return widget;
  return nullptr;
}

void TestPanelWindow::shownThroughTheEngineItTalksToItsCamera() {
  QCOMPARE(CCDUSB_ShowFactoryControlPanel(2, "no code here"), 1);
  QWidget* window = engineWindow();
  QVERIFY(window != nullptr);
  QVERIFY(window->isVisible());
  QCOMPARE(window->findChild<QLineEdit*>("SerialNoEdit")->text(), QStringLiteral("CT1-0101"));
  QVERIFY(!seen(*window, "ModuleSerialBox"));
  QVERIFY(seen(*window, "FlashWritingGroupBox"));  // an EEPROM model

  window->findChild<QAbstractButton*>("GetVersionButton")->click();
  QCOMPARE(window->findChild<QLineEdit*>("F060AppVerEdit")->text(), QStringLiteral("3.2.7"));
  QCOMPARE(window->findChild<QLineEdit*>("F060BLVerEdit")->text(), QStringLiteral("1.0.3"));
  keepPicture(*window, QStringLiteral("factory_panel_type1.png"));

  QCOMPARE(CCDUSB_HideFactoryControlPanel(), 1);
  QVERIFY(!window->isVisible());
  // Shown again for the type-3 camera: the same window, filled for it.
  QCOMPARE(CCDUSB_ShowFactoryControlPanel(4, nullptr), 1);
  QCOMPARE(engineWindow(), window);
  QVERIFY(!seen(*window, "F060BLVerEdit"));
  QCOMPARE(window->findChild<QLineEdit*>("FileNameEdit")->text(), QStringLiteral("*.ldr"));
  window->findChild<QAbstractButton*>("OKButton")->click();
  QVERIFY(!window->isVisible());
}

void TestPanelWindow::aDownloadIsConfirmedShowsProgressAndEnds() {
  QCOMPARE(CCDUSB_ShowFactoryControlPanel(4, ""), 1);  // type 3
  QWidget* window = engineWindow();
  QVERIFY(window != nullptr);
  std::vector<std::uint8_t> image(200);
  std::iota(image.begin(), image.end(), std::uint8_t{0xC0});
  const auto path = folder_ / "new firmware.ldr";
  kv::test::write_bytes(path, bytesOf(image));
  window->findChild<QLineEdit*>("FileNameEdit")->setText(QString::fromStdString(path.string()));

  // Declined: nothing is written.
  QString question;
  answerNextMessageBox(QMessageBox::No, &question);
  window->findChild<QAbstractButton*>("StartBitBtn")->click();
  QVERIFY(question.contains(QStringLiteral("KV8W36-8100")));
  QVERIFY(question.contains(QStringLiteral("CT3-0103")));
  QVERIFY(question.contains(QStringLiteral("type 3")));
  QVERIFY(question.contains(QStringLiteral("new firmware.ldr")));
  QCOMPARE(kvsim::cameraAt(kvsim::bus(), 3)->commandsReceived(0x25), std::size_t{0});

  // Confirmed: the window stays while the download runs, then says it is done.
  answerNextMessageBox(QMessageBox::Yes, nullptr);
  window->findChild<QAbstractButton*>("StartBitBtn")->click();
  QVERIFY(!window->findChild<QAbstractButton*>("OKButton")->isEnabled());
  QCOMPARE(CCDUSB_HideFactoryControlPanel(), -2);
  QString done;
  answerNextMessageBox(QMessageBox::Ok, &done);
  QTRY_COMPARE_WITH_TIMEOUT(done, QString::fromUtf8(texts::kDownloadComplete.data()), 20000);
  QCOMPARE(window->findChild<QProgressBar*>("FileLoadProgressBar")->value(), 100);
  QVERIFY(window->findChild<QAbstractButton*>("OKButton")->isEnabled());
  QCOMPARE(kvsim::cameraAt(kvsim::bus(), 3)->eepromFirmware(), image);

  // A file that is not there is refused with its name.
  window->findChild<QLineEdit*>("FileNameEdit")->setText(QStringLiteral("/nowhere/fw.ldr"));
  QString refusal;
  answerNextMessageBox(QMessageBox::Ok, &refusal);
  window->findChild<QAbstractButton*>("StartBitBtn")->click();
  QCOMPARE(refusal, QStringLiteral("/nowhere/fw.ldr Open Error!"));
  QCOMPARE(CCDUSB_HideFactoryControlPanel(), 1);
}

void TestPanelWindow::onlyTheApplicationsThreadMayShowIt() {
  auto elsewhere = std::async(std::launch::async, [] { return CCDUSB_ShowFactoryControlPanel(2, ""); });
  QCOMPARE(elsewhere.get(), -2);
  auto hidden = std::async(std::launch::async, [] { return CCDUSB_HideFactoryControlPanel(); });
  QCOMPARE(hidden.get(), 1);
  QCOMPARE(CCDUSB_ShowFactoryControlPanel(9, ""), -1);
  // The engine stop closes the window.
  QCOMPARE(CCDUSB_ShowFactoryControlPanel(2, ""), 1);
  QCOMPARE(CCDUSB_StopCameraEngine(), 1);
  QTRY_VERIFY(engineWindow() == nullptr);
  QCOMPARE(CCDUSB_ShowFactoryControlPanel(2, ""), -1);
}

// The host stops the engine (from a timer, or a device-removal hook on
// another thread) while the window waits in one of its boxes or its file
// dialog: the box closes, the window goes, and the host goes on.
void TestPanelWindow::theEngineStopClosesEveryBoxAndDialogOfTheWindow_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("edit");          // a text edit filled first
  QTest::addColumn<QString>("text");          // what it is filled with
  QTest::addColumn<QString>("chosenFile");    // chosen in the file dialog; empty: the stop comes there
  QTest::addColumn<bool>("confirmed");        // the download's question answered "Yes"
  QTest::addColumn<bool>("fromOtherThread");  // the stop comes from another thread

  const QString good = QString::fromStdString((folder_ / "good.ldr").string());
  const QString empty = QString::fromStdString((folder_ / "empty.ldr").string());
  QTest::newRow("a refused value") << "SetVoltageButton"
                                   << "InputVoltageEdit"
                                   << "volts"
                                   << "" << false << false;
  QTest::newRow("Open Error!") << "StartBitBtn"
                               << "FileNameEdit"
                               << "/nowhere/fw.ldr"
                               << "" << false << false;
  QTest::newRow("the download's question") << "StartBitBtn"
                                           << "FileNameEdit" << good << "" << false << false;
  QTest::newRow("the question, stopped elsewhere") << "StartBitBtn"
                                                   << "FileNameEdit" << good << "" << false << true;
  QTest::newRow("the file dialog") << "FileOpenButton"
                                   << ""
                                   << ""
                                   << "" << false << false;
  QTest::newRow("a refused file") << "FileOpenButton"
                                  << ""
                                  << "" << empty << false << false;
  QTest::newRow("the download's end") << "StartBitBtn"
                                      << "FileNameEdit" << good << "" << true << false;
}

void TestPanelWindow::theEngineStopClosesEveryBoxAndDialogOfTheWindow() {
  QFETCH(QString, button);
  QFETCH(QString, edit);
  QFETCH(QString, text);
  QFETCH(QString, chosenFile);
  QFETCH(bool, confirmed);
  QFETCH(bool, fromOtherThread);
  kv::test::write_bytes(folder_ / "good.ldr", std::string(64, '\x5A'));
  kv::test::write_bytes(folder_ / "empty.ldr", std::string());

  CCDUSB_StopCameraEngine();  // running when the case runs alone
  QTRY_VERIFY(engineWindow() == nullptr);
  QCOMPARE(CCDUSB_StartCameraEngine(0), 1);
  QCOMPARE(CCDUSB_ShowFactoryControlPanel(4, ""), 1);  // type 3
  QWidget* window = engineWindow();
  QVERIFY(window != nullptr);
  if (!edit.isEmpty()) window->findChild<QLineEdit*>(edit)->setText(text);

  // Each box or dialog that opens is answered as the row says until the one
  // the engine stop finds open.
  std::int32_t stopped = 0;
  QString stoppedIn;
  QList<QPointer<QWidget>> seenBefore;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || seenBefore.contains(modal)) return;
    seenBefore << modal;
    auto* box = qobject_cast<QMessageBox*>(modal);
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog != nullptr && !chosenFile.isEmpty()) {
      // selectFile() leaves the name box alone while it has the focus, which
      // the shown dialog may or may not have got yet: type the name as a user.
      dialog->selectFile(chosenFile);
      if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(chosenFile);
      static_cast<QDialog*>(dialog)->accept();               // as the Open button does
      if (dialog->isVisible()) seenBefore.removeAll(modal);  // not taken: try again on the next tick
      return;
    }
    if (box != nullptr && confirmed && box->button(QMessageBox::Yes) != nullptr) {
      box->button(QMessageBox::Yes)->click();
      return;
    }
    watch.stop();
    stoppedIn = box != nullptr ? box->text() : modal->metaObject()->className();
    if (fromOtherThread)
      std::thread([&stopped] { stopped = CCDUSB_StopCameraEngine(); }).join();
    else
      stopped = CCDUSB_StopCameraEngine();
  });
  watch.start();
  window->findChild<QAbstractButton*>(button)->click();
  // The download runs on after the question; its end comes from the window's timer.
  QTRY_VERIFY_WITH_TIMEOUT(stopped != 0, 20000);
  QCOMPARE(stopped, 1);
  qInfo("stopped in: %s", qPrintable(stoppedIn));
  QTRY_VERIFY(engineWindow() == nullptr);
  for (QWidget* widget : QApplication::topLevelWidgets())
    QVERIFY2(!widget->isVisible(), widget->metaObject()->className());

  // The host goes on: the engine starts again and shows a new window.
  QCOMPARE(CCDUSB_StartCameraEngine(0), 1);
  QCOMPARE(CCDUSB_ShowFactoryControlPanel(4, ""), 1);
  QVERIFY(engineWindow() != nullptr && engineWindow()->isVisible());
  QCOMPARE(CCDUSB_StopCameraEngine(), 1);
}

void TestPanelWindow::theWindowLibraryShowsOnlyItsEntryPoints() {
  QProcess nm;
  nm.start(QStringLiteral("nm"),
           {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(FRAMEGATE_PANEL_WINDOW)});
  QVERIFY(nm.waitForFinished(30000));
  QStringList names;
  for (const QByteArray& line : nm.readAllStandardOutput().split('\n'))
    if (const QList<QByteArray> fields = line.simplified().split(' '); fields.size() == 3)
      names << QString::fromLatin1(fields[2]);
  names.sort();
  QCOMPARE(names, (QStringList{"framegate_panel_close", "framegate_panel_hide", "framegate_panel_show",
                               "framegate_panel_usable"}));
}

QTEST_MAIN(TestPanelWindow)
#include "test_panel_window.moc"
