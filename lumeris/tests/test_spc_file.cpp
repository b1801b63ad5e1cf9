// The SPC export: the layout of every block, the values it carries, the
// reader that checks a file before it reads it, the dump, and an
// independent reader's view of our file.
#include "measurement_fixture.h"
#include "spc_file.h"

#include "kv_test_folders.h"
#include "kv_text_files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumeris::test {
namespace {

// Assembles the number from single bytes, lowest first, so the result does not depend on the byte
// order of the machine: 04 03 02 01 reads as 0x01020304. B.at throws when an offset lies past the
// end, so a file that is too short fails the test instead of being read beyond its buffer.
std::uint32_t U32At(const SpcBytes &B, std::size_t At) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= std::to_integer<std::uint32_t>(B.at(At + i)) << (8 * i);
    return v;
}

// Gathers eight bytes as an integer, lowest first, and reinterprets the bits as a double. No
// arithmetic conversion takes place, so callers can compare with EXPECT_EQ.
double F64At(const SpcBytes &B, std::size_t At) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v |= std::to_integer<std::uint64_t>(B.at(At + i)) << (8 * i);
    return std::bit_cast<double>(v);
}

// Copies Size bytes as they are, zeros included, which lets a test see the terminator of a text
// field. The range is not checked here, unlike in U32At: At + Size must not pass the end of B.
std::string TextAt(const SpcBytes &B, std::size_t At, std::size_t Size) {
    return {reinterpret_cast<const char *>(B.data() + At), Size};
}

class SpcTest : public MeasurementTest {
  protected:
    // The same spectrometer serves as both device arguments, and the fixed time WrittenAt makes
    // the date in the header predictable. Passing nullopt for Comments gives a log without text,
    // whose logtxto is 0.
    SpcBytes Build(const TSpectrometer &S, const std::optional<std::vector<std::string>> &Comments) {
        return BuildSpcFile(S, S, Comments, WrittenAt);
    }
    kv::test::TempFolder Folder;
};

// Reads raw offsets instead of calling ReadSpc, because a layout error shared by the writer and
// the reader would cancel out in a round trip.
TEST_F(SpcTest, HeaderFieldsAtTheirOffsets) {
    const auto s = MakeMeasurement(2048);
    const SpcBytes b = Build(*s, std::nullopt);
    EXPECT_EQ(b[0], std::byte{0x04});
    EXPECT_EQ(b[1], std::byte{0x4B});
    EXPECT_EQ(b[2], std::byte{0});
    EXPECT_EQ(b[3], std::byte{0x80});
    EXPECT_EQ(U32At(b, 4), 2048u);
    EXPECT_EQ(F64At(b, 8), 0.0);
    // The header's axis is the pixel index, not the wavelength: 2048 points run from 0 to 2047.
    // The wavelengths travel in subfile 0.
    EXPECT_EQ(F64At(b, 16), 2047.0);
    EXPECT_EQ(U32At(b, 24), 21u);
    EXPECT_EQ(b[28], std::byte{22});
    // The date is packed as year << 20, month << 16, day << 11, hour << 6 and minute. 2024 is
    // 0x7E8 and the month 5 follows it, giving 0x7E85; 17, 13 and 45 give 0x8800 + 0x340 + 0x2D =
    // 0x8B6D.
    EXPECT_EQ(U32At(b, 32), 0x7E858B6Du); // 2024-05-17 13:45
    // The explicit length keeps the zero after the eight letters in the expected string; without
    // it the constructor would stop there and the terminator would go unchecked.
    EXPECT_EQ(TextAt(b, 45, 9), std::string("KVLYNSPC\0", 9));
    // Two columns padded with spaces to 16 characters, six more characters and the closing zero:
    // 16 + 16 + 6 + 1 = 39.
    EXPECT_EQ(TextAt(b, 88, 39), std::string("LYN-2048E       13-0001         020300\0", 39));
    EXPECT_EQ(U32At(b, 248), 173216u);
    // The log block follows the last subfile directly. A subfile takes 32 + 8192 = 8224 bytes, so
    // 21 of them and the 512-byte header end at 173216.
    EXPECT_EQ(U32At(b, 248), 512u + 21u * (32u + 4u * 2048u));
    // Subheader 20 and the first value of its subfile.
    const std::size_t sub20 = 512 + 20 * (32 + 4 * 2048);
    EXPECT_EQ(b[sub20 + 1], std::byte{0x80});
    // The index sits in bytes 2 and 3 of the subheader, which is the upper half of the
    // little-endian word; the flag and exponent bytes are below it.
    EXPECT_EQ(U32At(b, sub20) >> 16, 20u);
    EXPECT_EQ(std::bit_cast<float>(U32At(b, sub20 + 12)), 12.0f);
    EXPECT_EQ(std::bit_cast<float>(U32At(b, sub20 + 32)), static_cast<float>(s->Series[2].AbsIrrad[0]));
}

// Without colour values the log is its 64-byte header plus the 208-byte parameter block, 272 bytes
// in all. CIEInfo is 0 then, and the reader has no colour block to return.
TEST_F(SpcTest, LogSizesWithoutAndWithColourBlockAndComments) {
    const auto s = MakeMeasurement(2048);
    s->CIEFlag = false;
    SpcFile f = ReadSpc(Build(*s, std::nullopt));
    ASSERT_TRUE(f.Log);
    EXPECT_EQ(f.Header.flogoff, 173216u);
    EXPECT_EQ(f.Log->logbins, 208u);
    EXPECT_EQ(f.Log->logsizd, 272u);
    EXPECT_EQ(f.Log->logsizm, 4096u);
    EXPECT_EQ(f.Log->logtxto, 0u);
    EXPECT_EQ(ReadSpcParameterBlock(*f.Log)->CIEInfo, 0);
    EXPECT_FALSE(ReadSpcColourBlock(*f.Log));

    // The colour block adds 768 bytes to the binary area, 208 + 768 = 976, and CIEInfo records
    // that size. The text starts behind it at 64 + 976 = 1040, and "abc" with its CR LF brings the
    // log to 1045 bytes.
    s->CIEFlag = true;
    f = ReadSpc(Build(*s, std::vector<std::string>{"abc"}));
    EXPECT_EQ(f.Log->logbins, 976u);
    EXPECT_EQ(f.Log->logtxto, 1040u);
    EXPECT_EQ(f.Log->logsizd, 1045u);
    EXPECT_EQ(f.Log->Text, "abc\r\n");
    EXPECT_EQ(ReadSpcParameterBlock(*f.Log)->CIEInfo, 768);
}

// The memory size is counted in pages of 4096 bytes and ends strictly above the disk size. A log
// of 272 bytes gets one page, but one of exactly 4096 gets two, so plain rounding up would fail
// here.
TEST_F(SpcTest, LogSizeOfAWholePageTakesOneMore) {
    const auto s = MakeMeasurement(4);
    s->CIEFlag = false;
    // 64 + 208 + 3824 = 4096 bytes.
    const SpcFile f = ReadSpc(Build(*s, std::vector<std::string>{std::string(3822, 'x')}));
    EXPECT_EQ(f.Log->logsizd, 4096u);
    EXPECT_EQ(f.Log->logsizm, 8192u);
}

TEST_F(SpcTest, SubfilesCarryTheArraysAsFloats) {
    const auto s = MakeMeasurement(16);
    s->Wavelengths[3] = 400.123456789;
    const SpcFile f = ReadSpc(Build(*s, std::nullopt));
    ASSERT_EQ(f.Subfiles.size(), 21u);
    // Takes the expected order of the 21 arrays from SpectrumFileArrays. Index, unit and values
    // are checked together, so an array that lands in the wrong subfile is noticed.
    const auto arrays = SpectrumFileArrays(*s);
    for (std::size_t k = 0; k < 21; ++k) {
        EXPECT_EQ(f.Subfiles[k].subindx, k);
        EXPECT_EQ(f.Subfiles[k].subnois, SpcSubfileUnits[k]);
        for (std::size_t i = 0; i < 16; ++i) {
            // The file holds four-byte floats, so the expected double has to be narrowed in the
            // same way before an exact comparison can hold.
            const float want = static_cast<float>((*arrays[k])[i]);
            // NaN compares unequal even to itself, so EXPECT_EQ would fail on a value that was
            // stored correctly.
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(f.Subfiles[k].Y[i]));
            } else {
                EXPECT_EQ(f.Subfiles[k].Y[i], want) << "subfile " << k << " value " << i;
            }
        }
    }
    // Between 256 and 512 a float moves in steps of 1/32768. The fraction 0.123456789 is 4045.43
    // steps and rounds to 4045, or 0xFCD, the low digits of the pattern.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(f.Subfiles[0].Y[3])), 0x43C80FCDu);
    EXPECT_EQ(SpcSubfileUnits[13], 13.0f); // Ref before Dark, as in the data file
}

TEST_F(SpcTest, ParameterAndColourBlocks) {
    const auto s = MakeMeasurement(4);
    s->WorkMode = 3;
    s->StandardObserver = 1;
    s->Ra = 82.25; // a tie: 822.5 is stored as 822
    const SpcFile f = ReadSpc(Build(*s, std::nullopt));
    const auto p = ReadSpcParameterBlock(*f.Log);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->workMode, 1);
    EXPECT_EQ(p->AutoDarkFlag, 1);
    EXPECT_EQ(p->ETCFlag, 0);
    EXPECT_EQ(p->RRCFlag, 0);
    EXPECT_EQ(p->ExpTime, 1500);
    EXPECT_EQ(p->AvgFrameCnt, 3);
    EXPECT_EQ(p->WavCalCoeffA[3], 2.25e-9);
    EXPECT_EQ(p->WavCalCoeffB[0], -1402.0);
    // Several colour values are stored as scaled integers: 3127 stands for 0.3127 and a CRI of 700
    // for 70.0. Others, such as Illuminance and DominantWav, keep their fraction as floating-point
    // numbers.
    const auto c = ReadSpcColourBlock(*f.Log);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->CIEStandardObserver, 64);
    EXPECT_EQ(c->DrkSubX, 3127);
    EXPECT_EQ(c->CIEStandardLightSrc, 1);
    EXPECT_EQ(c->TvRL, 952); // 952.5, ties to even
    EXPECT_EQ(c->TvRa, -1500);
    EXPECT_EQ(c->TvRb, 2125);
    EXPECT_EQ(c->StdIlluy, 4074);
    EXPECT_EQ(c->TvREndWav, 780.0);
    EXPECT_EQ(c->AbsIntenV, 5200);
    EXPECT_EQ(c->CCT, 3456);
    EXPECT_EQ(c->CRIa, 822);
    EXPECT_EQ(c->CRIs[0], 700);
    EXPECT_EQ(c->CRIs[13], 895);
    EXPECT_EQ(c->Irradiance, 0.0123);
    EXPECT_EQ(c->Illuminance, 250.0);
    EXPECT_EQ(c->Purity, 250);
    EXPECT_EQ(c->DominantWav, 580.25);
    EXPECT_EQ(c->MonoEndWav, 700.25);
    EXPECT_EQ(c->CentroidWav, 588.125);
    // The counterpart to the tie above: 82.5 times ten is exactly 825, so no rounding is involved.
    s->Ra = 82.5;
    EXPECT_EQ(ReadSpcColourBlock(*ReadSpc(Build(*s, std::nullopt)).Log)->CRIa, 825);
}

// Follows a value that is too large for its integer field. The writer must throw an error that
// names the field, rather than store a number that has wrapped around.
TEST_F(SpcTest, ColourValueThatDoesNotFitIsRefusedAndTheOldFileStays) {
    const auto s = MakeMeasurement(4);
    for (double bad : {1e9, -std::numeric_limits<double>::infinity()}) {
        s->Purity = bad;
        try {
            Build(*s, TwoComments);
            ADD_FAILURE() << "accepted a purity of " << bad;
        } catch (const SpcError &e) {
            EXPECT_NE(std::string(e.what()).find("Purity"), std::string::npos) << e.what();
        }
    }
    // A value that could not be computed is kept as not available.
    s->Purity = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ReadSpcColourBlock(*ReadSpc(Build(*s, TwoComments)).Log)->Purity, SpcNotAvailable);
    s->Purity = 1e9;
    // The purity is still 1e9, yet the build succeeds, because colour values are examined only
    // when the colour block is written.
    s->CIEFlag = false; // no colour block, nothing to refuse
    EXPECT_EQ(ReadSpc(Build(*s, TwoComments)).Header.fnpts, 4u);

    // An export that is refused leaves the file as it was.
    const auto file = Folder / "kept.spc";
    kv::WriteFileAtomically(file, "old");
    // Makes one array shorter than the others. With the colour block off, this is what stops the
    // export, hence out_of_range and not SpcError. The old content must survive, so nothing may
    // touch the target before the whole file has been built.
    s->Dark.pop_back();
    EXPECT_THROW(SaveSPC(file, *s, TwoComments), std::out_of_range);
    EXPECT_EQ(kv::ReadFileBytes(file), "old");
}

// CR LF closes every line, the last and the empty one included. The sizes are therefore 5 + 2,
// 5000 + 2 and 0 + 2 bytes behind the 64-byte header and the 976-byte binary area.
TEST_F(SpcTest, CommentLinesOfAnyLength) {
    const auto s = MakeMeasurement(4);
    const std::string longLine(5000, 'c');
    const SpcFile f = ReadSpc(Build(*s, std::vector<std::string>{"short", longLine, ""}));
    EXPECT_EQ(f.Log->Text, "short\r\n" + longLine + "\r\n\r\n");
    EXPECT_EQ(f.Log->logsizd, 64u + 976u + 7u + 5002u + 2u);
}

TEST(SpcDate, PackingAndUnpacking) {
    // The packed form has no room for seconds, so the 30 is dropped and comes back as 0 on the
    // next line.
    EXPECT_EQ(DateTimeToSpcDate({2024, 5, 17, 13, 45, 30, 0}), 0x7E858B6Du);
    EXPECT_EQ(SpcDateToDateTime(0x7E858B6Du), (kv::CivilDateTime{2024, 5, 17, 13, 45, 0, 0}));
    EXPECT_FALSE(SpcDateToDateTime(0));
    // Packing does not check the calendar; unpacking does. 29 February is refused for 2023 and
    // accepted for the leap year 2024.
    EXPECT_FALSE(SpcDateToDateTime(DateTimeToSpcDate({2023, 2, 29, 0, 0, 0, 0})));
    EXPECT_TRUE(SpcDateToDateTime(DateTimeToSpcDate({2024, 2, 29, 23, 59, 0, 0})));
    EXPECT_FALSE(SpcDateToDateTime(0x7E858B6Du | 0x3Fu)); // minute 63
}

// Damaged files: every size the reader uses comes from the file and is
// checked against its length before it reads or allocates.
TEST_F(SpcTest, ReaderRefusesDamagedFiles) {
    const auto s = MakeMeasurement(8);
    const SpcBytes good = Build(*s, std::vector<std::string>{"abc"});
    const auto put32 = [](SpcBytes &B, std::size_t At, std::uint32_t V) {
        for (std::size_t i = 0; i < 4; ++i) B[At + i] = static_cast<std::byte>(V >> (8 * i));
    };
    // Offset of the log block for eight points: 512 + 21 * 64 = 1856. The damage below is aimed
    // relative to it, with logsizd at +0, logtxto at +8 and logbins at +12.
    const std::uint32_t logoff = 512 + 21 * (32 + 4 * 8);
    struct Case {
        const char *What;
        std::function<void(SpcBytes &)> Damage;
    };
    // Some of the numbers are chosen to wrap in 32 bits. 0x40000000 points of four bytes come to
    // 2^32, which would look like 0, and 0xFFFFFFF0 plus the 64 bytes of a log header would land
    // near the start of the file. The reader has to compare without such an overflow.
    const std::vector<Case> cases{
        {"shorter than a header", [](SpcBytes &B) { B.resize(100); }},
        {"cut inside the last subfile", [](SpcBytes &B) { B.resize(512 + 21 * 64 - 3); }},
        {"points beyond the file", [&](SpcBytes &B) { put32(B, 4, 0x40000000u); }},
        {"subfiles beyond the file", [&](SpcBytes &B) { put32(B, 24, 0xFFFFFFFFu); }},
        {"log offset beyond the file", [&](SpcBytes &B) { put32(B, 248, 0xFFFFFFF0u); }},
        {"log size beyond the file", [&](SpcBytes &B) { put32(B, logoff, 1u << 30); }},
        {"log size below its header", [&](SpcBytes &B) { put32(B, logoff, 10); }},
        {"binary area beyond the log", [&](SpcBytes &B) { put32(B, logoff + 12, 5000); }},
        {"text offset beyond the log", [&](SpcBytes &B) { put32(B, logoff + 8, 5000); }},
        {"old format", [](SpcBytes &B) { B[1] = std::byte{0x4D}; }},
        {"16-bit data", [](SpcBytes &B) { B[0] |= std::byte{0x01}; }},
    };
    // Proves that the undamaged file is accepted, so a throw in the loop comes from the damage.
    // Each case starts from a fresh copy for the same reason.
    EXPECT_NO_THROW(ReadSpc(good));
    for (const Case &c : cases) {
        SpcBytes bad = good;
        c.Damage(bad);
        EXPECT_THROW(ReadSpc(bad), SpcError) << c.What;
    }
}

TEST_F(SpcTest, DumpWritesEveryPartIntoTheChosenFolder) {
    const auto s = MakeMeasurement(2048);
    const auto file = Folder / "a.spc";
    const SpcBytes written = Build(*s, std::vector<std::string>{"first", "second"});
    kv::WriteFileAtomically(file, std::string_view(reinterpret_cast<const char *>(written.data()), written.size()));
    std::vector<std::string> notices;
    // Neither folder exists yet, so the dump has to create the nested path itself.
    const auto out = Folder / "dump" / "inner";
    DumpSPC(file, out, [&](std::string_view Text) { notices.emplace_back(Text); });
    EXPECT_TRUE(notices.empty());
    const auto lines = [&](const char *Name) {
        const std::string text = kv::ReadFileBytes(out / Name);
        std::vector<std::string> l;
        // SplitLines yields pieces of the local text, so they are copied into strings before text
        // goes out of scope.
        for (auto v : kv::SplitLines(text)) l.emplace_back(v);
        return l;
    };
    const auto hdr = lines("spcHdr.txt");
    EXPECT_EQ(hdr[0], "ftflags:\t4");
    EXPECT_EQ(hdr[4], "fnpts:\t2048");
    EXPECT_EQ(hdr[14], "fsource\tKVLYNSPC");
    const auto sub20 = lines("sub20.txt");
    // Ten lines describe the subheader, and one line follows for each of the 2048 values.
    ASSERT_EQ(sub20.size(), 10u + 2048u); // the file's own point count
    EXPECT_EQ(sub20[2], "subindx\t20");
    EXPECT_EQ(sub20[5], "subnois\t12");
    EXPECT_EQ(lines("logstc.txt")[3], "logbins\t976");
    EXPECT_EQ(lines("compara.txt")[4], "ExpTime\t1500");
    const auto cie = lines("CIESect.txt");
    // The dump undoes the integer scaling: the stored 3127 is printed as 0.3127, and further down
    // 895 as 89.5.
    EXPECT_EQ(cie[1], "DrkSubX\t0.3127");
    EXPECT_NE(std::find(cie.begin(), cie.end(), "Illuminance\t250(lx)"), cie.end());
    EXPECT_NE(std::find(cie.begin(), cie.end(), "CRIs13\t89.5"), cie.end());
    EXPECT_EQ(lines("cmnt.txt"), (std::vector<std::string>{"first", "second"}));

    // A date that is not one is reported and replaced.
    std::string bytes = kv::ReadFileBytes(file);
    // Bytes 32 to 35 are the packed date. Zero means month 0 and day 0, which SpcDateToDateTime
    // refuses, so the second dump reports it and carries on.
    std::memset(bytes.data() + 32, 0, 4);
    kv::WriteFileAtomically(file, bytes);
    DumpSPC(file, out, [&](std::string_view Text) { notices.emplace_back(Text); });
    EXPECT_EQ(notices, (std::vector<std::string>{"No valid Date Time found in SPCHDR, Applied Current."}));
}

// ---- The independent reader (npm spc-parser), where Node.js is installed.

std::string RunCommand(const std::string &Command) {
    std::string out;
    if (FILE *p = popen(Command.c_str(), "r")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        // A failed command is marked in front of its own output, so the caller can test for the
        // prefix and still show what the tool printed. Commands add 2>&1 because popen captures
        // standard output alone.
        if (pclose(p) != 0) out = "FAILED: " + out;
    }
    return out;
}

bool NodeInstalled() { return std::system("node --version >/dev/null 2>&1") == 0; }

// Installs the pinned reader into the build tree once.
::testing::AssertionResult InstallReader() {
    const std::filesystem::path dir = KV_NPM_DIR;
    // The package's own manifest serves as the sign of a finished install, which spares later runs
    // the network.
    if (std::filesystem::exists(dir / "node_modules" / "spc-parser" / "package.json")) {
        return ::testing::AssertionSuccess();
    }
    std::filesystem::create_directories(dir);
    // npm ci needs both files and installs exactly what the lock file lists. Working on copies in
    // the build tree keeps node_modules out of the sources.
    for (const char *f : {"package.json", "package-lock.json"}) {
        std::filesystem::copy_file(std::filesystem::path(KV_SPC_INTEROP_DIR) / f, dir / f,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const std::string out =
        RunCommand("cd '" + dir.string() + "' && npm ci --no-audit --no-fund --loglevel=error 2>&1");
    if (out.rfind("FAILED", 0) == 0) return ::testing::AssertionFailure() << "npm ci failed: " << out;
    return ::testing::AssertionSuccess();
}

TEST_F(SpcTest, IndependentReaderReadsOurFile) {
    if (!NodeInstalled()) GTEST_SKIP() << "Node.js is not installed (scripts/setup installs it); not checked";
    ASSERT_TRUE(InstallReader());
    const auto s = MakeMeasurement(16);
    s->Series[0].Absorb[2] = 7.5; // the reader's JSON has no infinities
    s->Series[0].Absorb[3] = -7.5;
    const auto file = Folder / "interop.spc";
    const SpcBytes bytes = Build(*s, std::vector<std::string>{"abc"});
    kv::WriteFileAtomically(file, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));

    // NODE_PATH lets the script find the package although it is installed in another folder. Error
    // output is merged in, so a crash of the script gives text that does not parse, and the
    // assertion below prints it.
    const std::string json = RunCommand("NODE_PATH='" + std::string(KV_NPM_DIR) + "/node_modules' node '" +
                                        KV_SPC_INTEROP_DIR + "/read_spc.cjs' '" + file.string() + "' 2>&1");
    const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    ASSERT_FALSE(r.isEmpty()) << json;
    EXPECT_EQ(r["fileVersion"].toInt(), 0x4B);
    EXPECT_TRUE(r["multiFile"].toBool());
    EXPECT_FALSE(r["xyxy"].toBool());
    EXPECT_EQ(r["numberPoints"].toInt(), 16);
    EXPECT_EQ(r["startingX"].toDouble(), 0.0);
    EXPECT_EQ(r["endingX"].toDouble(), 15.0);
    EXPECT_EQ(r["date"].toString(), "2024-05-17T13:45:00.000Z");
    EXPECT_EQ(r["source"].toString(), "KVLYNSPC");
    EXPECT_EQ(r["memo"].toString(), "LYN-2048E       13-0001         020300");
    const QJsonArray spectra = r["spectra"].toArray();
    ASSERT_EQ(spectra.size(), 21);
    const auto arrays = SpectrumFileArrays(*s);
    for (int k = 0; k < 21; ++k) {
        const QJsonObject sp = spectra[k].toObject();
        EXPECT_EQ(sp["index"].toInt(), k);
        EXPECT_EQ(sp["noise"].toDouble(), SpcSubfileUnits[static_cast<std::size_t>(k)]);
        const QJsonArray x = sp["x"].toArray(), y = sp["y"].toArray();
        ASSERT_EQ(y.size(), 16);
        for (int i = 0; i < 16; ++i) {
            // The file stores no x values for this layout; the reader derives them from the first
            // and last x, 0 and 15 over 16 points, a step of 1.
            EXPECT_EQ(x[i].toDouble(), i);
            EXPECT_EQ(y[i].toDouble(),
                      static_cast<float>((*arrays[static_cast<std::size_t>(k)])[static_cast<std::size_t>(i)]))
                << "subfile " << k << " value " << i;
        }
    }
    // The same sizes as in the log test above, now confirmed by a foreign parser: 1040 + 5 = 1045
    // bytes, in one page of 4096.
    const QJsonObject logMeta = r["log"].toObject()["meta"].toObject();
    EXPECT_EQ(logMeta["size"].toInt(), 1045);
    EXPECT_EQ(logMeta["memorySize"].toInt(), 4096);
    EXPECT_EQ(logMeta["textOffset"].toInt(), 1040);
    EXPECT_EQ(logMeta["binarySize"].toInt(), 976);
    EXPECT_EQ(logMeta["diskArea"].toInt(), 0);
    EXPECT_EQ(r["log"].toObject()["text"].toString(), "abc");
}

} // namespace
} // namespace lumeris::test
