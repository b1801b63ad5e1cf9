// The SPC dump: an SPC file's parts as "name<TAB>value" text files, for
// looking into exported files.
#include "spc_file.h"

#include "kv_real_text.h"
#include "kv_text_files.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace lumeris {
namespace {

// Collects the lines in memory; nothing reaches the disk before Save, so an exception on the way
// leaves no partly written file. Integer, Real and Text all end in Field, which alone sets the
// line format.
class DumpText {
  public:
    void Field(std::string_view Name, std::string_view Value) {
        Text_ += Name;
        Text_ += '\t';
        Text_ += Value;
        Text_ += kv::CrLf;
    }
    void Integer(std::string_view Name, long long Value) { Field(Name, std::to_string(Value)); }
    void Real(std::string_view Name, double Value) { Field(Name, kv::FormatGeneral15(Value)); }
    void Text(std::string_view Name, std::string_view Value) { Field(Name, kv::TrimBlanks(Value)); }
    void Save(const std::filesystem::path &FileName) { kv::WriteFileAtomically(FileName, Text_); }

  private:
    std::string Text_;
};

// Writes spcHdr.txt, one line per header field. Folder must exist, which DumpSPC sees to, and
// Notice must be callable, since an empty std::function throws when it is called for a bad date.
void DumpHeader(const SpcHeader &h, const std::filesystem::path &Folder,
                const std::function<void(std::string_view)> &Notice) {
    DumpText t;
    // The labels are part of the output: these first five end in a colon, the later ones do not.
    t.Integer("ftflags:", h.ftflgs);
    t.Integer("fversn:", h.fversn);
    t.Integer("fexper:", h.fexper);
    t.Integer("fexp:", h.fexp);
    t.Integer("fnpts:", h.fnpts);
    t.Real("ffirst", h.ffirst);
    t.Real("flast", h.flast);
    t.Integer("fnsub", h.fnsub);
    t.Integer("fxtype", h.fxtype);
    t.Integer("fytpe", h.fytype);
    t.Integer("fztype", h.fztype);
    t.Integer("fpost", h.fpost);
    // A packed date of 0 unpacks to year 0 and counts as invalid. The fdate line then shows the
    // time of the dump, and the notice is the one sign that it is not from the file.
    auto date = SpcDateToDateTime(h.fdate);
    if (!date) {
        Notice("No valid Date Time found in SPCHDR, Applied Current.");
        date = kv::LocalNow();
    }
    t.Field("fdate", kv::DateTimeToText(*date));
    t.Text("fres", h.fres);
    t.Text("fsource", h.fsource);
    t.Integer("fpeakpt", h.fpeakpt);
    for (std::size_t i = 0; i < h.fspare.size(); ++i) t.Real("fspare" + std::to_string(i), h.fspare[i]);
    t.Text("fcmnt", h.fcmnt);
    t.Text("fcatxt", h.fcatxt);
    t.Integer("flogoff", h.flogoff);
    t.Integer("fmods", h.fmods);
    t.Integer("fprocs", h.fprocs);
    t.Integer("flevel", h.flevel);
    t.Integer("fsampin", h.fsampin);
    t.Real("ffactor", h.ffactor);
    t.Text("fmethod", h.fmethod);
    t.Real("fzinc", h.fzinc);
    t.Integer("fwplanes", h.fwplanes);
    t.Real("fwinc", h.fwinc);
    t.Integer("fwtype", h.fwtype);
    t.Text("freserv", h.freserv);
    t.Save(Folder / "spcHdr.txt");
}

// The file name comes from the position in the file and not from subindx, so subfiles with equal
// subindx values do not overwrite each other. Y already holds converted values, whether the file
// stored floats or scaled integers.
void DumpSubfile(const SpcSubfile &s, std::size_t Index, const std::filesystem::path &Folder) {
    DumpText t;
    t.Integer("subflgs", s.subflgs);
    t.Integer("subexp", s.subexp);
    t.Integer("subindx", s.subindx);
    t.Real("subtime", s.subtime);
    t.Real("subnext", s.subnext);
    t.Real("subnois", s.subnois);
    t.Integer("subnpts", s.subnpts);
    t.Integer("subscan", s.subscan);
    t.Real("subwlevel", s.subwlevel);
    // Takes the bytes up to the first zero, or all of them when there is none. The temporary
    // string lives until the call ends, by which time Field has copied it.
    t.Text("subresv", std::string(reinterpret_cast<const char *>(s.subresv.data()),
                                  std::find(s.subresv.begin(), s.subresv.end(), 0) - s.subresv.begin()));
    for (std::size_t i = 0; i < s.Y.size(); ++i) t.Real("data" + std::to_string(i), s.Y[i]);
    t.Save(Folder / ("sub" + std::to_string(Index) + ".txt"));
}

// Writes logstc.txt in any case; compara.txt, CIESect.txt and cmnt.txt follow only when the log
// holds the block or text they show.
void DumpLog(const SpcLog &log, const std::filesystem::path &Folder) {
    DumpText t;
    t.Integer("logsizd", log.logsizd);
    t.Integer("logsizm", log.logsizm);
    t.Integer("logtxto", log.logtxto);
    t.Integer("logbins", log.logbins);
    t.Integer("logdsks", log.logdsks);
    t.Text("logspar", "");
    t.Save(Folder / "logstc.txt");

    if (const auto p = ReadSpcParameterBlock(log)) {
        DumpText c;
        c.Integer("workMode", p->workMode);
        c.Integer("AutoDarkFlag", p->AutoDarkFlag);
        c.Integer("ETCFlag", p->ETCFlag);
        c.Integer("RRCFlag", p->RRCFlag);
        c.Integer("ExpTime", p->ExpTime);
        c.Integer("AvgFrameCnt", p->AvgFrameCnt);
        for (std::size_t i = 0; i < 4; ++i) c.Real("WavCalCoeffA" + std::to_string(i), p->WavCalCoeffA[i]);
        for (std::size_t i = 0; i < 4; ++i) c.Real("WavCalCoeffB" + std::to_string(i), p->WavCalCoeffB[i]);
        c.Integer("CIEInfo", p->CIEInfo);
        c.Save(Folder / "compara.txt");
    }

    // Empty unless the parameter block announces a colour block and the binary area is long enough
    // for both.
    if (const auto k = ReadSpcColourBlock(log)) {
        DumpText c;
        // Undoes the fixed-point storage: 3127 with scale 10000 gives 0.3127, the double Scale
        // keeping the fraction. The marker for a missing value becomes NaN. Each scale must equal
        // the one BuildSpcColourBlock uses for that field.
        const auto scaled = [&](std::string_view Name, std::int32_t V, double Scale) {
            c.Real(Name, V == SpcNotAvailable ? std::numeric_limits<double>::quiet_NaN() : V / Scale);
        };
        c.Integer("CIEStandardObserver", k->CIEStandardObserver);
        scaled("DrkSubX", k->DrkSubX, 10000);
        scaled("drkSuby", k->drkSuby, 10000);
        scaled("drkSubU", k->drkSubU, 10000);
        scaled("drkSubV", k->drkSubV, 10000);
        c.Integer("CIEStandardLightSrc", k->CIEStandardLightSrc);
        scaled("TvRx", k->TvRx, 10000);
        scaled("TvRy", k->TvRy, 10000);
        scaled("TvRu", k->TvRu, 10000);
        scaled("TvRv", k->TvRv, 10000);
        scaled("TvRL", k->TvRL, 10);
        scaled("TvRa", k->TvRa, 1000);
        scaled("TvRb", k->TvRb, 1000);
        scaled("StdIllux", k->StdIllux, 10000);
        scaled("StdIlluy", k->StdIlluy, 10000);
        // The range limits are stored as doubles and need no scale.
        c.Real("TvRStartWav", k->TvRStartWav);
        c.Real("TvREndWav", k->TvREndWav);
        scaled("AbsIntenX", k->AbsIntenX, 10000);
        scaled("AbsIntenY", k->AbsIntenY, 10000);
        scaled("AbsIntenU", k->AbsIntenU, 10000);
        scaled("AbsIntenV", k->AbsIntenV, 10000);
        scaled("CCT", k->CCT, 1);
        scaled("CRIa", k->CRIa, 10);
        // Counts from 0, while the builder's messages count from 1: CRIs0 is what it calls R1.
        for (std::size_t i = 0; i < k->CRIs.size(); ++i) scaled("CRIs" + std::to_string(i), k->CRIs[i], 10);
        c.Real("Irradiance", k->Irradiance);
        c.Field("Illuminance", kv::FormatGeneral15(k->Illuminance) + "(lx)");
        scaled("Purity", k->Purity, 1000);
        c.Real("DominantWav", k->DominantWav);
        c.Real("AbsStartWav", k->AbsStartWav);
        c.Real("AbsEndWav", k->AbsEndWav);
        c.Real("MonoStartWav", k->MonoStartWav);
        c.Real("MonoEndWav", k->MonoEndWav);
        c.Real("PeakWav", k->PeakWav);
        c.Real("FWHMWav", k->FWHMWav);
        c.Real("CenterWav", k->CenterWav);
        c.Real("CentroidWav", k->CentroidWav);
        c.Save(Folder / "CIESect.txt");
    }

    // Offset 0 means the log has no comment text.
    if (log.logtxto != 0) {
        std::string lines;
        // Split at CR LF: one line of the file per comment line.
        for (std::string_view line : kv::SplitLines(log.Text)) {
            lines += line;
            lines += kv::CrLf;
        }
        kv::WriteFileAtomically(Folder / "cmnt.txt", lines);
    }
}

} // namespace

void DumpSPC(const std::filesystem::path &FileName, const std::filesystem::path &Folder,
             const std::function<void(std::string_view)> &Notice) {
    // Reads and checks the whole file first, so one that cannot be read leaves no folder behind.
    const SpcFile file = ReadSpcFile(FileName);
    std::error_code ec;
    // An existing folder is not an error here; a real failure is reported as kv::IoError with the
    // folder's name.
    std::filesystem::create_directories(Folder, ec);
    if (ec) throw kv::IoError("Cannot create " + Folder.string() + ": " + ec.message());
    DumpHeader(file.Header, Folder, Notice);
    for (std::size_t s = 0; s < file.Subfiles.size(); ++s) DumpSubfile(file.Subfiles[s], s, Folder);
    if (file.Log) DumpLog(*file.Log, Folder);
}

} // namespace lumeris
