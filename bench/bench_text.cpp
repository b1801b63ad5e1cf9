// Reference and dark spectra are saved and loaded whole (3648 or 8100
// pixels), and the settings files are parsed at every start.
#include "kv_ini_file.h"
#include "kv_real_text.h"
#include "kv_text_files.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Temporary folder that lives as long as the object: the constructor creates it and the destructor
// deletes it with everything inside. A benchmark declares it as a local ahead of its timing loop,
// so making and removing the folder stay outside the measured time and runs share no files.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "kv_bench_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's writable
        // buffer, and the pattern holds the real folder name only after the call. Without a folder
        // there is nothing to measure, so failure ends the process.
        if (!::mkdtemp(pattern.data())) std::abort();
        Path_ = pattern;
    }
    ~BenchFolder() { fs::remove_all(Path_); }
    fs::path operator/(const char *Name) const { return Path_ / Name; }

  private:
    fs::path Path_;
};

// A bell curve on a base of 1200, centred at half the pixel count, with a sine ripple of up to
// 17.3 either way. For 3648 pixels the centre is pixel 1824, at about 31200; 150 pixels to either
// side the curve has dropped to 30000/e + 1200, about 12236. The ripple gives the values long
// fractions to convert, and with no random part every run works on the same numbers.
std::vector<double> Spectrum(std::size_t Pixels) {
    std::vector<double> v(Pixels);
    for (std::size_t i = 0; i < Pixels; ++i)
        v[i] =
            1200.0 + 30000.0 * std::exp(-std::pow((double(i) - Pixels / 2.0) / 150.0, 2)) + std::sin(double(i)) * 17.3;
    return v;
}

void BM_SaveRealArrayToText(benchmark::State &state) {
    BenchFolder dir;
    const auto values = Spectrum(static_cast<std::size_t>(state.range(0)));
    // The path stays the same, so passes after the first save over an existing file.
    for (auto _ : state) kv::SaveRealArrayToText(dir / "ref.txt", static_cast<int>(values.size()), values);
    // Items are pixels, so the reported rate is pixels per second and the two lengths can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveRealArrayToText)->Arg(3648)->Arg(8100)->Unit(benchmark::kMicrosecond);

void BM_LoadRealArrayFromText(benchmark::State &state) {
    BenchFolder dir;
    const auto values = Spectrum(static_cast<std::size_t>(state.range(0)));
    // Written once before the loop, so only loading is timed.
    kv::SaveRealArrayToText(dir / "ref.txt", static_cast<int>(values.size()), values);
    std::vector<double> back(values.size());
    for (auto _ : state) {
        if (!kv::LoadRealArrayFromText(dir / "ref.txt", static_cast<int>(back.size()), back))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadRealArrayFromText)->Arg(3648)->Arg(8100)->Unit(benchmark::kMicrosecond);

// Measures number formatting alone, without file access, which helps tell conversion cost from
// disk cost in the save benchmark.
void BM_FormatScientific23(benchmark::State &state) {
    const auto values = Spectrum(8100);
    for (auto _ : state)
        for (const double v : values) benchmark::DoNotOptimize(kv::FormatScientific23(v));
    state.SetItemsProcessed(state.iterations() * 8100);
}
BENCHMARK(BM_FormatScientific23)->Unit(benchmark::kMicrosecond);

// A "para.ini" as the application leaves it: the common section, two chart
// sections and the sections of a few devices used on this computer.
std::string RealisticParaIni() {
    std::string text = "[COMMON]\r\nModule=LYN-2048E_13-0001\r\nChartTitle=test\r\nxaxis_0=1\r\n"
                       "xaxis_0_min=350.5\r\nxaxis_0_max=1000\r\nxaxis_0_unit=0\r\nyaxis_0=0\r\n"
                       "yaxis_0_unit=0\r\nxaxis_1=0\r\nxaxis_1_unit=0\r\nyaxis_1=0\r\n"
                       "Ref_File_Name=/home/lab/run/AppData/LYN-2048E_13-0001/ref.txt\r\n"
                       "Dark_File_Name=/home/lab/run/AppData/LYN-2048E_13-0001/drk.txt\r\n"
                       "load_ref_on_start=1\r\nload_dark_on_start=1\r\ntrigger=0\r\npacer=0\r\n"
                       "frame_count=100\r\nsavename=data\r\nsave_path=/home/lab/run/Data/\r\n"
                       "load_path=/home/lab/run/Data/\r\nsmooth_type=0\r\nBoxCarSize=3\r\n"
                       "SavitzkyGolayDataPoints=3\r\nSavitzkyGolayLevel=3\r\nFFTLevel=3\r\n";
    for (const char *chart : {"ChartSetting", "ChartSetting_1"})
        text += std::string("\r\n[") + chart +
                "]\r\nChartColorSetNo=3\r\nBackGround=-16777201\r\nForeGround=16777215\r\n"
                "Title=16711680\r\nAxis=0\r\nAxisTitle=0\r\nAxisGrid=8421504\r\n"
                "AxisTick=8421504\r\n";
    // Yields sections ending in 0001 to 0004; the first is the device that Module names in the
    // common section.
    for (int d = 1; d <= 4; ++d)
        text += "\r\n[LYN-2048E_13-000" + std::to_string(d) +
                "]\r\nWorkMode=0\r\nExposureTime=20000\r\navgNum=4\r\ndark_compensate=1\r\n"
                "ETC_Status_Flag=0\r\nRRC_Status_Flag=0\r\nCIE_Flag=1\r\nStandardObserver=0\r\n"
                "TvRLightSource=1\r\nTvRWRangeStart=380\r\nTvRWRangeEnd=780\r\n"
                "Abs_Start_Wavelength=380\r\nAbs_End_Wavelength=780\r\n"
                "Quasi_Spectral_Start=380\r\nQuasi_Spectral_End=780\r\n"
                "coefs_a0=320.512345678901\r\ncoefs_a1=0.218765432109876\r\n"
                "coefs_a2=-1.23456789012345E-5\r\ncoefs_a3=2.3456789012345E-10\r\n";
    return text;
}

// Reading the file and every key the settings loader reads.
void BM_ParseIniFile(benchmark::State &state) {
    BenchFolder dir;
    kv::WriteFileAtomically(dir / "para.ini", RealisticParaIni());
    for (auto _ : state) {
        // Constructed inside the loop so that each pass reads the file again.
        const kv::IniFile ini(dir / "para.ini");
        // Every key goes through the float reader, text values such as savename=data included,
        // with 0.0 as the default.
        for (const auto &section : ini.ReadSections())
            for (const auto &key : ini.ReadSection(section)) benchmark::DoNotOptimize(ini.ReadFloat(section, key, 0.0));
    }
}
BENCHMARK(BM_ParseIniFile)->Unit(benchmark::kMicrosecond);

// A settings file with many device sections (each a few keys): reading it
// and listing its sections grows with its size, not with its square.
void BM_IniManySections(benchmark::State &state) {
    BenchFolder dir;
    std::string text;
    // The index makes each section name unique, so the section count equals the argument.
    for (std::int64_t i = 0; i < state.range(0); ++i)
        text += "[Module_" + std::to_string(i) + "]\r\nExposureTime=20000\r\navgNum=4\r\n";
    kv::WriteFileAtomically(dir / "para.ini", text);
    for (auto _ : state) {
        const kv::IniFile ini(dir / "para.ini");
        benchmark::DoNotOptimize(ini.ReadSections());
    }
    // Hands the section count to the library as N for the growth curve that Complexity() fits.
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// Runs 256, 1024, 4096, 16384 and 65536 sections; at about 46 bytes each, the largest file is
// roughly 3 MB.
BENCHMARK(BM_IniManySections)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
