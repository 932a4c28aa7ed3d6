// The figures the page benchmarks print for a set of timings: least, median (nearest rank),
// 90th percentile and most, each as a 7-wide column with one decimal.

export function stats(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const q = (f) => s[Math.min(s.length - 1, Math.floor(f * s.length))];
  return { min: s[0], median: q(0.5), p90: q(0.9), max: s[s.length - 1] };
}

export const fmt = (x) => x.toFixed(1).padStart(7);
