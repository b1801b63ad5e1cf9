// The ETC wizard's exposure lists: ReadEtcList on arbitrary content, then
// the same content through the wizard's "Import data...", which fits the
// rows with a number of terms taken from the input's last byte. A list taken
// has 1..EtcListMaxRows rows of finite outputs; the wizard shows those rows,
// and its "Export data ..." text imports as the same list.
#include "fuzz_support.h"

#include "etc_list_file.h"
#include "etc_wizard.h"
#include "fake_quellan.h"
#include "tool_fakes.h"

#include "kv_real_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using kv::fuzz::Require;
using namespace lumeris;

class NullView final : public IEtcWizardView {
  public:
    void WizardChanged() override {}
    void ShowDataPage() override {}
    void SelectRow(int) override {}
};

// A spectrometer on the recording stand-in of the library, kept from one
// input to the next; each input gets a wizard of its own.
struct Session {
    test::FakeQuellan Quellan;
    AppGlobals G;
    test::FrameSource Source{G, Quellan};
    test::ManualTimer Timer;
    test::RecordedMessages Messages;
    NullView View;

    Session() {
        Quellan.Property.PixelCount = 100;
        Quellan.Property.MinExposureTime = 100;
        Quellan.Property.ExposureTimeStep = 100;
        G.SetPaths(kv::fuzz::ScratchFolder() / "etc");
        G.Spectrometer = std::make_unique<TSpectrometer>(
            1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo},
            TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, G.RefDrkFileCtrl,
                             G.AppDataPath});
    }
};

Session &TheSession() {
    static Session session;
    return session;
}

std::vector<TEtcListRow> Read(std::string_view Content) {
    try {
        return ReadEtcList(Content);
    } catch (const EtcListFormatError &) {
        return {};
    }
}

bool SameRows(const std::vector<TEtcListRow> &A, const std::vector<TEtcListRow> &B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        const double a = A[i].Output, b = B[i].Output;
        if (A[i].Exposure != B[i].Exposure || std::fabs(a - b) > 1e-14 * std::fabs(b)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const int terms = input.ConsumeIntegralInRange(0, 12);
    const std::string content = input.ConsumeRemainingBytesAsString();

    const std::vector<TEtcListRow> rows = Read(content);
    Require(rows.size() <= EtcListMaxRows, "a list of at most EtcListMaxRows rows");
    for (const TEtcListRow &r : rows)
        Require(std::isfinite(r.Output), "a list's outputs are finite");

    Session &s = TheSession();
    s.Messages.Errors.clear();
    TEtcWizard wizard(s.G.Spectrometer.get(), s.Source, s.Timer, s.Messages, s.View);
    wizard.ImportList(content);
    if (rows.empty()) {
        Require(!s.Messages.Errors.empty(), "a file that is no list is reported");
        return 0;
    }
    Require(wizard.RowCount() == static_cast<int>(rows.size()), "the wizard shows every row");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TEtcListRowText &shown = wizard.Row(static_cast<int>(i) + 1);
        Require(shown.Exposure == std::to_string(rows[i].Exposure) &&
                    shown.Output == kv::FormatGeneral15(rows[i].Output),
                "the wizard shows the rows read");
    }
    wizard.ChangePolyTerms(terms);
    Require(SameRows(Read(wizard.ListText()), rows), "an exported list imports as the same list");
    return 0;
}
