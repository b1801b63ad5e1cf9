// CIE illuminants F1-F12 (CIE 15:2004 Table T.6), generated at build time
// from data/cie_illuminants_F1_F12_5nm.csv: row i at 380 + 5 i nm, column j
// for F(j+1).
#pragma once

namespace cx::testdata {

extern const double kFluorescentF1F12[81][12];

} // namespace cx::testdata
