/* Built as C11: the record headers must stay valid C, and a C host must be
 * able to build records with length-prefixed arrays and receive frames. */
#include "kv_lparray.h"
#include "kv_records.h"

int32_t kv_c_fill_aic(TAICCalibPara *rec, int32_t count);
TSpectrometerFrameHooker kv_c_frame_hooker(void);
int32_t kv_c_last_frame_sum(void);

/* Fills rec with count coefficients 0.5 * i; returns the stored count, or
 * -1 when allocation failed. The caller frees rec->Coefs. */
int32_t kv_c_fill_aic(TAICCalibPara *rec, int32_t count) {
    int32_t i;
    rec->Valid = 1;
    rec->UnitIndex = 2;
    rec->Coefs = kv_lparray_alloc_reals(count);
    if (count > 0 && rec->Coefs == NULL) return -1;
    for (i = 0; i < count; ++i) rec->Coefs[i] = 0.5 * i;
    return kv_lparray_count(rec->Coefs);
}

static int32_t last_frame_sum;

/* Reads what a host reads in its frame callback: the property and the
 * first slice's arrays, checked against their own counts. */
static void on_frame(int32_t FrameType, int32_t PixelCount, const TSpectrometerFrameProperty *Prop,
                     TFrameArrayRecord *const *Frames, int32_t FramesHigh) {
    const TFrameArrayRecord *slice = Frames[0];
    int32_t sum = FrameType + FramesHigh + Prop->ExposureTime;
    if (kv_lparray_count(slice->Raw) != PixelCount) {
        last_frame_sum = -1;
        return;
    }
    sum += (int32_t)(slice->Raw[PixelCount - 1] + slice->Calib[0] + slice->AbsIrrad[0]);
    last_frame_sum = sum;
}

TSpectrometerFrameHooker kv_c_frame_hooker(void) { return on_frame; }

int32_t kv_c_last_frame_sum(void) { return last_frame_sum; }
