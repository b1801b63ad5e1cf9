/*
 * cx_colorimetry: CIE colour computations on spectra for the spectrometer
 * library and the application.
 *
 * Spectra. A spectrum is an array of CX_SPECTRUM_SAMPLES (471) doubles, the
 * values at 360, 361, ..., 830 nm. Any linear unit will do (radiance,
 * irradiance, counts); the computations use only relative values. Tristimulus
 * values are sums over this 1 nm grid (CIE 15, 7.1).
 *
 * Results. Every function is safe to call from any thread and never throws.
 * The first CCT, CRI or dominant-wavelength call builds the Planckian table
 * or the spectrum locus once (about 20 ms).
 * The functions with an int32_t result return CX_OK (1) on success and
 * CX_FAILED (-1) on failure; on failure every output they were given is set
 * to 0. They fail on a null pointer, an unknown code, a value outside its
 * range, a spectrum holding a NaN or an infinity, and an all-zero spectrum.
 *
 * Data. The CIE 1931 2° and CIE 1964 10° colour-matching functions, V(λ),
 * illuminants A and D65, the daylight components S0, S1, S2 and the CIE 13.3
 * test-colour samples are the CIE's published tables (CC BY-SA 4.0), see
 * data/SOURCES.md in the source tree.
 *
 * Choices made here where the callers leave them open:
 * - The last argument of the CCT and CRI functions names the method; the
 *   callers' 1 is the only one (CX_CCT_OHNO2013, CX_CRI_CIE13_3).
 * - Chromaticity system 1 (CIE 1960 u, v) is accepted beside 0 and 2.
 * - Planckian radiators use c2 = 1.4388e-2 m·K (ITS-90, CIE 15).
 * - CCT: Ohno 2013 (combined triangular and parabolic solution) over a
 *   Planckian table with 0.25 % steps in the CIE 1960 UCS, computed once from
 *   the 1 nm 2° colour-matching functions; at that step the result is within
 *   0.2 K of the true CCT up to 25000 K (0.001 % above), so no correction
 *   factor is applied. Valid results are 1000 K to 100000 K; outside that
 *   range, and for a chromaticity farther than Duv = 0.05 from the Planckian
 *   locus, where CIE 15 (9.5) says a CCT should not be given, the call fails.
 * - CRI: CIE 13.3-1995, computed at 5 nm over 380-780 nm (the standard's own
 *   interval): the spectrum is sampled at 380, 385, ..., 780 nm. Reference
 *   illuminant: a Planckian radiator below 5000 K, CIE daylight (D series) at
 *   5000 K and above, so the reference CCT must lie in 1000..25000 K. The
 *   reference comes from the 1 nm CCT (CX_CIECCT), so that
 *   CX_CIECRIwCCT(s, CX_CIECCT(s)) equals CX_CIECRI(s), except that
 *   CX_CIECRI takes a CCT found up to 1 K above 25000 K (the search's
 *   accuracy) as 25000 K, so that a source of exactly 25000 K is rated.
 *   A source far from the Planckian locus (DC >= 5.4e-3, which CIE 13.3
 *   calls not meaningful) still gets its indices.
 * - CIE daylight at a CCT (CIE 15, 3.1): x_D from the CCT in its two ranges
 *   (4000-7000 K, 7000-25000 K), M1 and M2 rounded to 3 decimals as CIE 15
 *   directs (this reproduces the CIE's tabulated D series), S0, S1, S2
 *   interpolated linearly from 5 nm to 1 nm.
 * - L*a*b* (CIE 15, 8.2.1): the white (Xn, Yn, Zn) is the illuminant seen
 *   through the selected observer; the illuminant's x, y reported beside it
 *   are CIE 1931 (2°) values whatever the observer. Integers are 10000 times
 *   the value, rounded to the nearest integer with halves to even.
 * - Dominant wavelength and excitation purity (CIE 15, 9.1) against the
 *   equal-energy white E (x = y = 1/3), on the 2° spectrum locus at 1 nm over
 *   360-700 nm (past 700 nm the 1931 chromaticity no longer changes), closed
 *   by the purple line from 700 nm to 360 nm; wavelengths between the 1 nm
 *   points are interpolated linearly.
 * - Km = 683 lm/W (CIE S 010 / ISO 23539).
 */
#ifndef CX_COLORIMETRY_H
#define CX_COLORIMETRY_H

#include <stdint.h>

#if defined(_WIN32)
#define CX_API
#else
#define CX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define CX_NOEXCEPT noexcept
extern "C" {
#else
#define CX_NOEXCEPT
#endif

#define CX_OK 1
#define CX_FAILED (-1)

/* The spectrum grid: 360..830 nm in 1 nm steps. */
#define CX_SPECTRUM_FIRST_NM 360
#define CX_SPECTRUM_LAST_NM 830
#define CX_SPECTRUM_SAMPLES 471

/* Chromaticity systems. */
#define CX_SYSTEM_CIE1931_XY 0 /* CIE 1931 x, y */
#define CX_SYSTEM_CIE1960_UV 1 /* CIE 1960 UCS u, v */
#define CX_SYSTEM_CIE1976_UV 2 /* CIE 1976 UCS u', v' */

/* Standard observers. */
#define CX_OBSERVER_CIE1931_2DEG 0
#define CX_OBSERVER_CIE1964_10DEG 1

/* Illuminant codes of CX_CIE1976Lab; any other code is a CIE daylight CCT. */
#define CX_ILLUMINANT_E 0
#define CX_ILLUMINANT_A 1
#define CX_ILLUMINANT_D65 4
#define CX_DAYLIGHT_MIN_CCT 4000
#define CX_DAYLIGHT_MAX_CCT 25000

/* The method arguments: the only method there is; other values fail. */
#define CX_CCT_OHNO2013 1
#define CX_CRI_CIE13_3 1

#define CX_SPECIAL_CRI_COUNT 14

/*
 * Chromaticity of a spectrum.
 * system: CX_SYSTEM_CIE1931_XY (x, y), CX_SYSTEM_CIE1960_UV (u, v) or
 * CX_SYSTEM_CIE1976_UV (u', v'). observer: 0 (2°) or 1 (10°).
 * Fails when X + Y + Z is not positive.
 */
CX_API int32_t CX_CIEChromaticityCoords(const double *spectrum, int32_t system, int32_t observer, double *first,
                                        double *second) CX_NOEXCEPT;

/*
 * Correlated colour temperature (K) of a spectrum, 2° observer.
 * method: CX_CCT_OHNO2013.
 */
CX_API int32_t CX_CIECCT(const double *spectrum, double *cct, int32_t method) CX_NOEXCEPT;

/*
 * Correlated colour temperature (K) of the CIE 1960 UCS chromaticity u, v
 * (u = 4x / (-2x + 12y + 3), v = 6y / (-2x + 12y + 3)).
 * method: CX_CCT_OHNO2013.
 */
CX_API int32_t CX_CIECCT2(double u, double v, double *cct, int32_t method) CX_NOEXCEPT;

/*
 * CIE 13.3 colour rendering: general index Ra and the 14 special indices
 * R1..R14 (special must have room for CX_SPECIAL_CRI_COUNT doubles).
 * The reference illuminant is chosen from the spectrum's own CCT.
 * method: CX_CRI_CIE13_3.
 */
CX_API int32_t CX_CIECRI(const double *spectrum, double *ra, double *special, int32_t method) CX_NOEXCEPT;

/*
 * As CX_CIECRI, with the reference illuminant chosen from the given CCT
 * (1000..25000 K); the test source's own chromaticity still comes from the
 * spectrum.
 */
CX_API int32_t CX_CIECRIwCCT(const double *spectrum, double cct, double *ra, double *special,
                             int32_t method) CX_NOEXCEPT;

/*
 * CIE 1976 L*a*b* of a sample whose spectrum is its spectral reflectance or
 * transmittance factor (1.0 = perfect white), lit by an illuminant:
 * CX_ILLUMINANT_E, CX_ILLUMINANT_A, CX_ILLUMINANT_D65, or any CCT in
 * CX_DAYLIGHT_MIN_CCT..CX_DAYLIGHT_MAX_CCT K for the CIE daylight illuminant
 * of that CCT; other codes (2, 3, 5..3999, above 25000, negative) fail.
 * observer: 0 (2°) or 1 (10°).
 * Outputs: 10000 x L*, a*, b*, and 10000 x the illuminant's CIE 1931 x, y.
 * Fails when a result does not fit an int32_t.
 */
CX_API int32_t CX_CIE1976Lab(const double *spectrum, int32_t illuminant, int32_t observer, int32_t *l_star,
                             int32_t *a_star, int32_t *b_star, int32_t *illuminant_x,
                             int32_t *illuminant_y) CX_NOEXCEPT;

/*
 * Dominant wavelength (nm) and excitation purity of the CIE 1931 chromaticity
 * x, y, against illuminant E. A colour on the purple side gets its
 * complementary wavelength and a negative purity whose absolute value is the
 * excitation purity measured to the purple line. A point outside the
 * spectrum locus gets a purity above 1. Fails at the white point itself.
 */
CX_API int32_t CX_CIE1931DominantWavelength(double x, double y, double *wavelength, double *purity) CX_NOEXCEPT;

/*
 * CIE photopic luminous efficiency V(λ) at a whole wavelength in
 * 360..830 nm; 0 outside.
 */
CX_API double CX_VLambda(int32_t wavelength_nm) CX_NOEXCEPT;

/* Maximum luminous efficacy of photopic vision, Km = 683 lm/W. */
CX_API double CX_KmaxLuminousEfficacy(void) CX_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* CX_COLORIMETRY_H */
