/*
 * Builds each simulated EEPROM image from a calibration record: the four blocks are encoded, then
 * laid over blank memory at their own addresses. The damaged images start from the intact one and
 * change bytes afterwards, so the rest of their content stays equal to it.
 */
#include "eeprom_model_images.h"

#include "eeprom_model_calibration.h"

#include <algorithm>
#include <cmath>

namespace quellan::test {
namespace {

// Layout addresses count from the start of the EEPROM, the image from EepromImageAddress, hence
// the subtraction. The copy checks no bounds: the block must fit inside the image.
void Place(BlockImage &Image, const EepromBlockLayout &Layout, const BlockImage &Block) {
    std::copy(Block.begin(), Block.end(), Image.begin() + (Layout.Address - EepromImageAddress));
}

BlockImage ImageOf(const kv::TSpectrometerProperty &para) {
    BlockImage image(EepromImageSize, 0xFF);
    Place(image, WavelengthBlock, BuildWavelengthBlock(para.WavCalPara, EepromImageDate));
    Place(image, EtcBlock, BuildEtcBlock(para.ETCCalPara, EepromImageDate));
    Place(image, RrcBlock, BuildRrcBlock(para.RRCCalPara, EepromModelPixels, EepromImageDate));
    Place(image, AicBlock, BuildAicBlock(para.AICCalPara, EepromModelPixels, EepromImageDate));
    return image;
}

} // namespace

BlockImage EepromModelImage() { return ImageOf(EepromModelCalibration()); }

BlockImage EepromHgArLampImage() {
    kv::TSpectrometerProperty para = EepromModelCalibration();
    para.AICCalPara = PhysicalAic(0);
    return ImageOf(para);
}

// The flip comes after the build, so the stored CRC no longer matches an otherwise unchanged
// block.
BlockImage EepromBadCrcImage() {
    BlockImage image = EepromModelImage();
    // The CRC's low byte, first of the block's last two.
    image[WavelengthBlock.Address - EepromImageAddress + WavelengthBlock.Size() - 2] ^= 0x01;
    return image;
}

BlockImage EepromHalfWrittenImage() {
    BlockImage image = EepromModelImage();
    // Dividing before multiplying puts the cut on a page boundary: of 5 pages, 2 would stay
    // written.
    const std::size_t written = AicBlock.Pages / 2 * EepromPageSize;
    const auto aic = image.begin() + (AicBlock.Address - EepromImageAddress);
    std::fill(aic + static_cast<std::ptrdiff_t>(written),
              aic + static_cast<std::ptrdiff_t>(AicBlock.Size()), 0xFF);
    return image;
}

} // namespace quellan::test
