// The display's data table and CIE page without a display: headers, cell
// texts, which columns a refresh touches, the copy, and the colour text of
// each view.
#include "cie_page.h"
#include "data_table_model.h"
#include "measurement_fixture.h"
#include "number_forms.h"

#include <QLocale>
#include <QSignalSpy>

#include <set>

namespace lumeris::test {
namespace {

// The empty fixture exists for its name: TEST_F groups tests by fixture class, so the table tests
// report as a suite apart from the CIE page tests, while both take their measurement from
// MeasurementTest.
class DataTableTest : public MeasurementTest {};

TEST_F(DataTableTest, HeadersRowsAndCells) {
    const auto s = MakeMeasurement(3648);
    TDataTableModel m(s.get());
    EXPECT_EQ(m.rowCount(), 3648);
    EXPECT_EQ(m.columnCount(), 22);
    EXPECT_EQ(m.headerData(14, Qt::Horizontal).toString(), "Dark Data");
    EXPECT_EQ(m.headerData(15, Qt::Horizontal).toString(), "Ref Data");
    EXPECT_EQ(m.headerData(21, Qt::Horizontal).toString(), "Abs Irrad_3");
    // The model is built before these writes and must still show them, so it reads the measurement
    // through the pointer it was given and keeps no snapshot. The measurement therefore has to
    // outlive the model.
    s->Series[1].TvR[7] = 1.5e-6;
    s->Dark[7] = 372.1584;
    s->Ref[7] = -2.5;
    EXPECT_EQ(m.CellText(7, 0), "7");
    EXPECT_EQ(m.CellText(7, 12), "1.5E-06");
    // Cells show six significant digits: 372.1584 becomes 372.158, while 1.5e-6 switches to an
    // exponent.
    EXPECT_EQ(m.CellText(7, 14), "372.158");
    EXPECT_EQ(m.CellText(7, 15), "-2.5");
    // Row 3648 is one past the last of 3648 rows and reads as empty text.
    EXPECT_EQ(m.CellText(3648, 1), "");
    // A default-constructed QLocale copies the current default. It is put back below because the
    // default is process-wide and would change the decimal separator for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(m.data(m.index(7, 12)).toString(), "1,5E-06");
    QLocale::setDefault(before);

    // Without a measurement the model still reports one row, whose cells are empty.
    TDataTableModel none(nullptr);
    EXPECT_EQ(none.rowCount(), 1);
    EXPECT_EQ(none.CellText(0, 0), "");
}

TEST_F(DataTableTest, ColumnsMapTheSeriesArrays) {
    const auto s = MakeMeasurement(4);
    TDataTableModel m(s.get());
    const auto &s0 = s->Series[0], &s2 = s->Series[2];
    // Column 0 is the row number and column 1 the wavelength. Each series array then takes three
    // neighbouring columns, one per series, with Dark and Ref at 14 and 15 in between. TvR starts
    // at 11, so its series 2 is column 11 + 2 = 13.
    const std::vector<std::pair<int, double>> cells{{1, s->Wavelengths[1]}, {2, s0.Raw[1]},  {7, s2.Calib[1]},
                                                    {8, s0.DarkSub[1]},     {13, s2.TvR[1]}, {16, s0.Absorb[1]},
                                                    {21, s2.AbsIrrad[1]}};
    for (const auto &[column, value] : cells) {
        EXPECT_EQ(m.CellText(1, column).toStdString(), FormatTableValue(value)) << "column " << column;
    }
}

TEST_F(DataTableTest, RefreshScopesTouchTheirColumnsOnly) {
    const auto s = MakeMeasurement(16);
    TDataTableModel m(s.get());
    QSignalSpy spy(&m, &QAbstractItemModel::dataChanged);
    // Runs one refresh and gathers the columns named by its dataChanged signals. Clearing the spy
    // first keeps the previous refresh out of the result, and each signal has to span the full
    // height, rows 0 to 15.
    const auto columns = [&](int Scope, int Series) {
        spy.clear();
        m.UpdateDataGrid(Scope, Series);
        std::set<int> out;
        for (const auto &args : spy) {
            const auto a = args[0].value<QModelIndex>(), b = args[1].value<QModelIndex>();
            EXPECT_EQ(a.row(), 0);
            EXPECT_EQ(b.row(), 15);
            for (int c = a.column(); c <= b.column(); ++c) out.insert(c);
        }
        return out;
    };
    // Scope 1 touches one series in each array: series 2 sits at 2 + 2, 5 + 2, 8 + 2, 11 + 2, 16 +
    // 2 and 19 + 2.
    EXPECT_EQ(columns(1, 2), (std::set<int>{4, 7, 10, 13, 18, 21}));
    EXPECT_EQ(columns(1, 0), (std::set<int>{2, 5, 8, 11, 16, 19}));
    EXPECT_EQ(columns(2, 0), (std::set<int>{15}));
    EXPECT_EQ(columns(3, 0), (std::set<int>{14}));
    // A full refresh leaves two of the 22 columns alone. An unknown scope, such as 4 below, emits
    // nothing.
    EXPECT_EQ(columns(0, 0).size(), 20u);
    EXPECT_TRUE(columns(4, 0).empty());
}

TEST_F(DataTableTest, CopyOfASelection) {
    const auto s = MakeMeasurement(8);
    TDataTableModel m(s.get());
    QModelIndexList sel;
    // The cells are selected backwards, row 1 before row 0 and column 3 before column 2, so the
    // expected text holds only if the copy sorts them.
    for (int r : {1, 0})
        for (int c : {3, 2}) sel << m.index(r, c);
    // Each copied row starts with its row number. CR LF stands between rows but not after the last
    // one.
    EXPECT_EQ(m.CopyText(sel), "0\t" + m.CellText(0, 2) + "\t" + m.CellText(0, 3) + "\r\n1\t" + m.CellText(1, 2) +
                                   "\t" + m.CellText(1, 3));
    // Selecting column 0 as well repeats the number: once as the row's label, once as the selected
    // cell.
    EXPECT_EQ(m.CopyText({m.index(5, 0), m.index(5, 1)}), "5\t5\t" + m.CellText(5, 1));
    EXPECT_EQ(m.CopyText({}), "");
}

class CIEPageTest : public MeasurementTest {};

TEST_F(CIEPageTest, TextMarkersAndSpectrumByView) {
    const auto s = MakeMeasurement(4);
    s->AbsIrradSpectrum.fill(0.5);
    // A first value unlike the rest shows that the plotted spectrum starts at element 0.
    s->AbsIrradSpectrum[0] = 0.25;
    TCIEPageContent c = BuildCIEPage(*s, dkAbsIrradiance, '.');
    ASSERT_EQ(c.MemoLines.size(), 38u);
    EXPECT_EQ(c.MemoLines[0], "CIE 1931 coordinates:");
    EXPECT_EQ(c.MemoLines[5], "    v': 0.52");
    EXPECT_EQ(c.MemoLines[7], "CCT: 3456.4");
    EXPECT_EQ(c.MemoLines[9], "    CRIa: 82.5");
    EXPECT_EQ(c.MemoLines[10], "    CRI[1] :70");
    EXPECT_EQ(c.MemoLines[23], "    CRI[14] :89.5");
    EXPECT_EQ(c.MemoLines[26], "    DW :580.25");
    EXPECT_EQ(c.MemoLines[27], "    Purity: 0.25");
    EXPECT_EQ(c.MemoLines[36], "    Irradiance: 0.0123(mW/cm^2)");
    EXPECT_EQ(c.MemoLines[37], "    Illuminance: 250(lx)");
    EXPECT_EQ(c.Point1931, std::make_pair(0.4, 0.41));
    EXPECT_EQ(c.Point1976, std::make_pair(0.23, 0.52));
    // From 360 to 830 with both ends counted, 471 points are one per nanometre.
    ASSERT_EQ(c.SpectrumX.size(), 471u);
    EXPECT_EQ(c.SpectrumX.front(), 360);
    EXPECT_EQ(c.SpectrumX.back(), 830);
    EXPECT_EQ(c.SpectrumY.front(), 0.25);

    // A purity of zero or below turns the DW label into CW and is printed without its sign, so
    // -0.3 reads 0,3. Zero belongs to the CW side.
    for (double purity : {-0.3, 0.0}) {
        s->Purity = purity;
        c = BuildCIEPage(*s, dkAbsIrradiance, ',');
        EXPECT_EQ(c.MemoLines[26], "    CW :580,25") << purity;
        EXPECT_EQ(c.MemoLines[27], purity < 0 ? "    Purity: 0,3" : "    Purity: 0") << purity;
    }

    c = BuildCIEPage(*s, dkDarkSubtracted, '.');
    EXPECT_EQ(c.MemoLines, (std::vector<std::string>{"CIE 1931 Coordinates:", "    x: 0.3127", "    y: 0.329",
                                                     "CIE 1976 Coordinates:", "    u': 0.1978", "    v': 0.4683"}));
    c = BuildCIEPage(*s, dkTvR, '.');
    ASSERT_EQ(c.MemoLines.size(), 14u);
    EXPECT_EQ(c.MemoLines[7], "CIE 1976 Uniform Color Spaces");
    EXPECT_EQ(c.MemoLines[13], "    y: 0.4074");

    // Views without a CIE definition return the notice alone, with both points at the origin and
    // no spectrum, so nothing of the preceding view's page carries over.
    for (int view : {0, 1, 2, 3, 6}) {
        c = BuildCIEPage(*s, view, '.');
        EXPECT_EQ(c.MemoLines, std::vector<std::string>{NoCIEDefinitionText}) << view;
        EXPECT_EQ(c.Point1931, std::make_pair(0.0, 0.0));
        EXPECT_EQ(c.Point1976, std::make_pair(0.0, 0.0));
        EXPECT_TRUE(c.SpectrumX.empty());
    }
    // A unit index outside the known units throws instead of giving a page with a wrong unit.
    s->AICCalPara.UnitIndex = 9;
    EXPECT_THROW(BuildCIEPage(*s, dkAbsIrradiance, '.'), std::out_of_range);
}

} // namespace
} // namespace lumeris::test
