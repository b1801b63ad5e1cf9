// SPC files: ReadSpc on arbitrary bytes, then our parameter and colour
// blocks from its log and the header's date, as the dump tool reads them;
// the input's last byte decides whether the dump tool itself runs on the
// file too. A file that is read holds what its header says: the subfiles,
// their points and X values, and a log of the sizes it names.
#include "fuzz_support.h"

#include "spc_file.h"

#include "kv_text_files.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace {

namespace fs = std::filesystem;
using kv::fuzz::Require;
using namespace lumeris;

void CheckRead(const SpcFile &F) {
    const SpcHeader &h = F.Header;
    Require(h.fversn == SpcVersionByte, "only the new format is read");
    Require((h.ftflgs & (SpcXYXYFlag | Spc16BitFlag)) == 0,
            "no X values per subfile, no 16-bit data");
    const std::size_t subfiles = (h.ftflgs & SpcMultiFlag) ? h.fnsub : 1;
    Require(F.Subfiles.size() == subfiles, "as many subfiles as the header names");
    for (const SpcSubfile &s : F.Subfiles)
        Require(s.Y.size() == h.fnpts, "every subfile holds fnpts values");
    Require(F.X.size() == ((h.ftflgs & SpcXValuesFlag) ? h.fnpts : 0), "X values only with TXVALS");
    Require(F.Log.has_value() == (h.flogoff != 0), "a log where flogoff points");
    if (!F.Log) return;
    const SpcLog &log = *F.Log;
    Require(log.Binary.size() == log.logbins, "the binary area has logbins bytes");
    Require(log.Text.size() == (log.logtxto != 0 ? log.logsizd - log.logtxto : 0),
            "the text runs from logtxto to the block's end");
    const auto params = ReadSpcParameterBlock(log);
    Require(params.has_value() == (log.Binary.size() >= SpcParameterBlockSize),
            "a parameter block where the binary area holds one");
    const auto colour = ReadSpcColourBlock(log);
    Require(!colour || (params && params->CIEInfo != 0),
            "a colour block only where CIEInfo says so");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const bool dump = (input.ConsumeIntegral<std::uint8_t>() & 7) == 0;
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    std::optional<SpcFile> file;
    try {
        file = ReadSpc(std::as_bytes(std::span(bytes.data(), bytes.size())));
    } catch (const SpcError &) {}
    if (file) {
        CheckRead(*file);
        if (const auto date = SpcDateToDateTime(file->Header.fdate))
            Require(DateTimeToSpcDate(*date) == file->Header.fdate,
                    "a valid date packs back the same");
    }
    if (!dump) return 0;

    const fs::path spc = kv::fuzz::WriteScratchFile("fuzz.spc", bytes);
    const fs::path folder = kv::fuzz::ScratchFolder() / "dump";
    fs::remove_all(folder);
    try {
        DumpSPC(spc, folder, [](std::string_view) {});
        Require(file.has_value(), "the dump reads what ReadSpc reads");
        Require(fs::exists(folder / "spcHdr.txt"), "the dump writes the header");
        Require(fs::exists(folder / ("sub" + std::to_string(file->Subfiles.size() - 1) + ".txt")) ||
                    file->Subfiles.empty(),
                "the dump writes every subfile");
    } catch (const SpcError &) {
        Require(!file.has_value(), "the dump refuses what ReadSpc refuses");
    }
    return 0;
}
