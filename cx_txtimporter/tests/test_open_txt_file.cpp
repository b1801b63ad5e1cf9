// The C interface with a chooser in place of the dialog.
#include "cx_txtimporter.h"

#include "kv_test_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>

#include <array>
#include <string>

namespace {

using ::testing::HasSubstr;

// What Choose will answer; it reaches the callback through the Context pointer.
struct Choice {
    std::string Path;
    int32_t Result = 1;
};

// For a Result other than 1, Path stays untouched. A longer path is cut to Capacity - 1 bytes to
// leave room for the terminator.
int32_t Choose(char *Path, int32_t Capacity, void *Context) {
    const auto *c = static_cast<const Choice *>(Context);
    if (c->Result != 1) return c->Result;
    const auto n = std::min<std::size_t>(c->Path.size(), static_cast<std::size_t>(Capacity - 1));
    std::copy_n(c->Path.data(), n, Path);
    Path[n] = '\0';
    return 1;
}

// Reads through the public function, so a message of 512 bytes or more would come back cut.
std::string LastError() {
    std::array<char, 512> text{};
    CX_GetTxtImportError(text.data(), static_cast<int32_t>(text.size()));
    return text.data();
}

// The library holds the address of Chosen, so a test can change Path or Result and the next call
// sees it. TearDown has to remove the chooser, since the library's state outlives the fixture and
// would keep a dangling Context.
class OpenTxtFile : public ::testing::Test {
  protected:
    void SetUp() override { CX_SetTxtFileChooser(Choose, &Chosen); }
    void TearDown() override { CX_SetTxtFileChooser(nullptr, nullptr); }

    // Writes Text to a fresh lamp.txt and fills the buffers with -7 and Rows with -1. Values still
    // in place afterwards show what the call did not write.
    int32_t Open(std::string Text, int32_t Capacity) {
        Chosen.Path = (Folder.path() / "lamp.txt").string();
        kv::test::write_bytes(Chosen.Path, Text);
        // One guard element past each capacity, as the callers allocate.
        First.assign(static_cast<std::size_t>(Capacity) + 1, -7);
        Second.assign(static_cast<std::size_t>(Capacity) + 1, -7);
        Rows = -1;
        return CX_OpenTxtFile(First.data(), Capacity, Second.data(), Capacity, &Rows, nullptr,
                              nullptr, nullptr);
    }

    kv::test::TempFolder Folder;
    Choice Chosen;
    std::vector<double> First, Second;
    int32_t Rows = -1;
};

TEST_F(OpenTxtFile, CopiesAValidTableAndItsRowCount) {
    // "nm\tE" starts with no number and is skipped as a heading, which leaves two rows. First[2]
    // keeps its -7 because the copy stops at the row count, well before the capacity of 4000.
    ASSERT_EQ(Open("nm\tE\n400\t0.5\n500\t0.75\n", 4000), 1);
    EXPECT_EQ(Rows, 2);
    EXPECT_EQ(First[1], 500);
    EXPECT_EQ(Second[1], 0.75);
    EXPECT_EQ(First[2], -7);
    EXPECT_EQ(LastError(), "");
}

TEST_F(OpenTxtFile, ATableLongerThanTheBuffersIsRefusedAndNothingIsWritten) {
    std::string text;
    // Eleven rows, 400 to 410, against room for ten: the parser refuses at the eleventh, before
    // any copy.
    for (int i = 0; i < 11; ++i) text += std::to_string(400 + i) + "\t1\n";
    EXPECT_EQ(Open(text, 10), -1);
    EXPECT_THAT(LastError(), HasSubstr("more than 10 rows"));
    EXPECT_EQ(First[0], -7);
    EXPECT_EQ(Rows, -1);
}

TEST_F(OpenTxtFile, NoFileChosenIsNotAnError) {
    Chosen.Result = 0;
    EXPECT_EQ(Open("400\t1\n", 10), 0);
    EXPECT_EQ(LastError(), "");
}

TEST_F(OpenTxtFile, AnUnreadableFileIsNamed) {
    // This call sizes the buffers for the next one, which is then pointed at a name that does not
    // exist.
    Open("400\t1\n", 10);
    Chosen.Path = (Folder.path() / "missing.txt").string();
    EXPECT_EQ(CX_OpenTxtFile(First.data(), 10, Second.data(), 10, &Rows, nullptr, nullptr, nullptr),
              -1);
    EXPECT_THAT(LastError(), HasSubstr("missing.txt: cannot be opened"));
}

TEST_F(OpenTxtFile, WhatIsNoRegularFileIsNamedSo) {
    First.assign(10, -7);
    Second.assign(10, -7);
    // A directory and a procfs entry must both give the same message.
    for (const std::string &Path : {Folder.path().string(), std::string("/proc/self/status")}) {
        Chosen.Path = Path;
        EXPECT_EQ(
            CX_OpenTxtFile(First.data(), 10, Second.data(), 10, &Rows, nullptr, nullptr, nullptr),
            -1);
        EXPECT_EQ(LastError(), Path + ": not a regular file");
    }
}

TEST_F(OpenTxtFile, AShortErrorBufferCutsAtACharacterBoundary) {
    // "é" is two bytes, "€" three: a cut in either backs up to their start.
    First.assign(10, -7);
    Second.assign(10, -7);
    // The file is not created, so the call fails with a message that starts with this path. From
    // the first "é" the name's bytes are 2 + 1 + 2 + 1 + 3 before ".txt".
    Chosen.Path = (Folder.path() / "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt").string();
    ASSERT_EQ(CX_OpenTxtFile(First.data(), 10, Second.data(), 10, &Rows, nullptr, nullptr, nullptr),
              -1);
    const std::string Full = LastError();
    // The temporary folder's length varies, so the cuts are counted from where the name starts.
    const std::size_t At = Full.find("\xC3\xA9t");
    ASSERT_NE(At, std::string::npos);
    // With Bytes = 4 the cut lands on the second byte of the second "é" and backs up to 3; with 8
    // it lands on the last byte of "€" and backs up two steps to 6.
    const struct {
        std::size_t Bytes; // kept of the name
        std::size_t Kept;
    } Cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 3}, {5, 5}, {6, 6}, {7, 6}, {8, 6}, {9, 9}};
    for (const auto &Case : Cases) {
        std::array<char, 600> Text;
        Text.fill('#');
        const auto Capacity = static_cast<int32_t>(At + Case.Bytes + 1);
        // The return value is the full length even when the text was cut.
        EXPECT_EQ(CX_GetTxtImportError(Text.data(), Capacity), static_cast<int32_t>(Full.size()));
        EXPECT_EQ(std::string(Text.data()), Full.substr(0, At + Case.Kept)) << Case.Bytes;
    }
}

// The second call has valid buffers, so it gets as far as the dialog and fails for want of a
// QApplication. None may exist while this test runs.
TEST(OpenTxtFileWithoutChooser, RefusesNullBuffersAndNeedsAQtApplicationForItsDialog) {
    double a[2], b[2];
    int32_t rows = 0;
    EXPECT_EQ(CX_OpenTxtFile(nullptr, 2, b, 2, &rows, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(CX_OpenTxtFile(a, 2, b, 2, &rows, nullptr, nullptr, nullptr), -1);
    EXPECT_THAT(LastError(), HasSubstr("not a Qt Widgets application"));
}

// The library's own dialog opens over the modal window that calls it, which
// has the keyboard back when the dialog closes.
TEST(OpenTxtFileWithoutChooser, ItsDialogOpensOverTheCallingWindow) {
    // Must come before the QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test_cx_txtimporter";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QDialog caller;
    caller.setWindowModality(Qt::ApplicationModal);
    caller.show();
    QWidget *parent = nullptr;
    // getOpenFileName blocks in its own event loop, so the timer has to be queued beforehand; it
    // fires inside that loop, records the parent and rejects the dialog. The rejection gives an
    // empty path and hence the result 0.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            parent = dialog->parentWidget();
            dialog->reject();
        }
    });
    double a[2], b[2];
    int32_t rows = 0;
    EXPECT_EQ(CX_OpenTxtFile(a, 2, b, 2, &rows, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(parent, &caller);
}

} // namespace
