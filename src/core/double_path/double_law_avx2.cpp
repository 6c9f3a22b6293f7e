// Built for x86-64 AVX2 with FMA (see CMakeLists.txt), and only this file:
// it includes nothing with inline functions that other files also use, so
// no copy of such a function built for the target can stand in for the
// program's own. The vector library is SLEEF's AVX2 code, named by target
// (never its dispatcher, which would choose per machine).

#include <immintrin.h>
#include <sleef.h>

#include "core/double_path/double_law_kernels.h"
#include "core/double_path/double_law_vector.h"

namespace corvanta {

namespace {

// SLEEF's functions of 1.0 ULP at most, for AVX2 with FMA.
struct SleefMath {
  static __m256d Log(__m256d x) { return Sleef_logd4_u10avx2(x); }
  static __m256d Exp(__m256d x) { return Sleef_expd4_u10avx2(x); }
  static void SinCos(__m256d x, __m256d& sine, __m256d& cosine) {
    const Sleef___m256d_2 sc = Sleef_sincosd4_u10avx2(x);
    sine = sc.x;
    cosine = sc.y;
  }
};

double Lane0(__m256d v) { return _mm256_cvtsd_f64(v); }

}  // namespace

bool DoubleAccelerationsAvx2(const DoublePacked& l, Formula f, DoubleAccelerationsPacked& out) {
  using namespace double_law_vector;
  switch (f) {
    case Formula::E: return Accelerations<SleefMath, Formula::E>(l, out);
    case Formula::P: return Accelerations<SleefMath, Formula::P>(l, out);
    case Formula::SE: return Accelerations<SleefMath, Formula::SE>(l, out);
    case Formula::SP: return Accelerations<SleefMath, Formula::SP>(l, out);
    case Formula::Zero: return Accelerations<SleefMath, Formula::Zero>(l, out);
  }
  return false;
}

double DoubleLawLog(double x) { return Lane0(SleefMath::Log(_mm256_set1_pd(x))); }
double DoubleLawExp(double x) { return Lane0(SleefMath::Exp(_mm256_set1_pd(x))); }
void DoubleLawSinCos(double x, double& sine, double& cosine) {
  __m256d s, c;
  SleefMath::SinCos(_mm256_set1_pd(x), s, c);
  sine = Lane0(s);
  cosine = Lane0(c);
}

}  // namespace corvanta
