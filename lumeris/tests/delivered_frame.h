// One frame as the spectrometer library hands it to the frame dispatch:
// length-prefixed Raw, Calib and AbsIrrad arrays, here all with the same
// values.
#pragma once

#include "kv_lparray.h"
#include "kv_records.h"

#include <vector>

namespace lumeris::test {

struct Frame {
    explicit Frame(const std::vector<double> &Values)
        : Raw(kv::LpArray<double>::copy_of(Values)), Calib(kv::LpArray<double>::copy_of(Values)),
          Abs(kv::LpArray<double>::copy_of(Values)), Record{Raw.data(), Calib.data(), Abs.data()} {}
    kv::LpArray<double> Raw, Calib, Abs;
    TFrameArrayRecord Record;
    TFrameArrayRecord *Records[1] = {&Record};
};

} // namespace lumeris::test
