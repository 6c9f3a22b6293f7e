// The double law on two vector math libraries from Debian, for choosing
// one: SLEEF's AVX2 functions (what the program uses) and Highway's
// contrib/math, both on the pinned target (this file is built for AVX2 with
// FMA as a whole, so Highway's static target is AVX2), on the benchmarks'
// world of 48 live pondons.
//
//   double_math_bench [Google Benchmark options]   the law alone, per formula
//   double_math_bench --accuracy                    each library's errors against
//                                                   the 80-bit C library over the law's
//                                                   arguments, and special values

#include <benchmark/benchmark.h>
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>
#include <sleef.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "bench_world.h"
#include "core/double_path/double_law_vector.h"
#include "core/double_path/double_world.h"
#include "core/live_pondons.h"

namespace {

using corvanta::Formula;
namespace hn = hwy::HWY_NAMESPACE;

struct SleefMath {
  static __m256d Log(__m256d x) { return Sleef_logd4_u10avx2(x); }
  static __m256d Exp(__m256d x) { return Sleef_expd4_u10avx2(x); }
  static void SinCos(__m256d x, __m256d& s, __m256d& c) {
    const Sleef___m256d_2 sc = Sleef_sincosd4_u10avx2(x);
    s = sc.x;
    c = sc.y;
  }
};

struct HwyMath {
  using D = hn::Full256<double>;
  static __m256d Log(__m256d x) { return hn::Log(D(), hn::Vec256<double>{x}).raw; }
  static __m256d Exp(__m256d x) { return hn::Exp(D(), hn::Vec256<double>{x}).raw; }
  static void SinCos(__m256d x, __m256d& s, __m256d& c) {
    s = hn::Sin(D(), hn::Vec256<double>{x}).raw;
    c = hn::Cos(D(), hn::Vec256<double>{x}).raw;
  }
};

corvanta::DoublePacked BenchPacked() {
  corvanta::WorldState w;
  w.TimeStep = 1e-5L;
  PutBenchPondons(w);
  const corvanta::DoubleWorld d = corvanta::ToDoubleWorld(w);
  corvanta::DoublePacked l;
  for (const int i : corvanta::LivePondons(w)) {
    const int a = l.N++;
    if (i < corvanta::FirstSlotWithYZ) l.XOnlyCount = l.N;
    l.Slot[a] = i;
    l.X[a] = d.X[i];
    l.Y[a] = d.Y[i];
    l.Z[a] = d.Z[i];
    l.A[a] = d.A[i];
    l.B[a] = d.B[i];
    l.NegB[a] = -d.B[i];
  }
  return l;
}

template <class Math, Formula F>
void Law(benchmark::State& state) {
  const corvanta::DoublePacked l = BenchPacked();
  corvanta::DoubleAccelerationsPacked out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(corvanta::double_law_vector::Accelerations<Math, F>(l, out));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(Law<SleefMath, Formula::E>)->Name("Sleef/E");
BENCHMARK(Law<HwyMath, Formula::E>)->Name("Highway/E");
BENCHMARK(Law<SleefMath, Formula::P>)->Name("Sleef/P");
BENCHMARK(Law<HwyMath, Formula::P>)->Name("Highway/P");
BENCHMARK(Law<SleefMath, Formula::SE>)->Name("Sleef/SE");
BENCHMARK(Law<HwyMath, Formula::SE>)->Name("Highway/SE");
BENCHMARK(Law<SleefMath, Formula::SP>)->Name("Sleef/SP");
BENCHMARK(Law<HwyMath, Formula::SP>)->Name("Highway/SP");

// Error in units of the last place of the double nearest the exact value
// (the 80-bit C library's result stands in for it).
double Ulps(double got, long double exact) {
  const double nearest = static_cast<double>(exact);
  if (got == nearest) return 0;
  const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
  return static_cast<double>(fabsl(static_cast<long double>(got) - exact) / ulp);
}

template <class Math>
void Accuracy(const char* name) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> dist(0, 1);
  double worstLog = 0, worstExp = 0, worstSin = 0, worstCos = 0, worstBigSin = 0;
  for (int k = 0; k < 200000; ++k) {
    alignas(32) double x[4], y[4], s[4], c[4];
    for (double& v : x) v = 1e-3 + 60 * dist(rng);  // r² and q, r·D of the worlds in use
    _mm256_store_pd(y, Math::Log(_mm256_load_pd(x)));
    for (int i = 0; i < 4; ++i) worstLog = std::max(worstLog, Ulps(y[i], logl(x[i])));
    for (double& v : x) v = -700 + 1400 * dist(rng);
    _mm256_store_pd(y, Math::Exp(_mm256_load_pd(x)));
    for (int i = 0; i < 4; ++i) worstExp = std::max(worstExp, Ulps(y[i], expl(x[i])));
    for (double& v : x) v = 100 * dist(rng);
    __m256d sv, cv;
    Math::SinCos(_mm256_load_pd(x), sv, cv);
    _mm256_store_pd(s, sv);
    _mm256_store_pd(c, cv);
    for (int i = 0; i < 4; ++i) {
      worstSin = std::max(worstSin, Ulps(s[i], sinl(x[i])));
      worstCos = std::max(worstCos, Ulps(c[i], cosl(x[i])));
    }
    for (double& v : x) v = 1e5 + 1e6 * dist(rng);  // far pairs: r·D beyond 1e5
    Math::SinCos(_mm256_load_pd(x), sv, cv);
    _mm256_store_pd(s, sv);
    for (int i = 0; i < 4; ++i) worstBigSin = std::max(worstBigSin, Ulps(s[i], sinl(x[i])));
  }
  std::printf("%s: worst ULP log %.2f, exp %.2f, sin %.2f, cos %.2f, sin beyond 1e5 %.3g\n", name, worstLog,
              worstExp, worstSin, worstCos, worstBigSin);
  alignas(32) double in[4] = {0.0, -1.0, 1e-320, INFINITY}, out[4];
  _mm256_store_pd(out, Math::Log(_mm256_load_pd(in)));
  std::printf("  log(0, -1, 1e-320, inf) = %g %g %g %g\n", out[0], out[1], out[2], out[3]);
  alignas(32) double ein[4] = {709.0, 710.0, 800.0, -746.0};
  _mm256_store_pd(out, Math::Exp(_mm256_load_pd(ein)));
  std::printf("  exp(709, 710, 800, -746) = %g %g %g %g\n", out[0], out[1], out[2], out[3]);
  alignas(32) double sin_in[4] = {INFINITY, 1e22, 39000.0, 1e6};
  __m256d sv, cv;
  Math::SinCos(_mm256_load_pd(sin_in), sv, cv);
  _mm256_store_pd(out, sv);
  std::printf("  sin(inf, 1e22, 39000, 1e6) = %.17g %.17g %.17g %.17g (80-bit: %.17Lg %.17Lg %.17Lg)\n", out[0],
              out[1], out[2], out[3], sinl(1e22L), sinl(39000.0L), sinl(1e6L));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--accuracy") == 0) {
    Accuracy<SleefMath>("SLEEF 3.5 u10 avx2");
    Accuracy<HwyMath>("Highway 1.0.3 contrib/math AVX2");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
