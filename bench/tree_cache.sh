# Sourced by the benchmark scripts: the generated tree of one size and shape,
# made once per size, seed, shape and generator source and kept under
# $bench_dir. Needs repo, bench_dir, build (with bench/gen_tree built), seed
# and say.

# tree_for AREAS [SHAPE]: prints the tree's directory, generating it first
# when needed. SHAPE is exact (the default), lowerparents or lower.
tree_for() {
  local areas=$1 shape=${2:-exact}
  local tree=$bench_dir/N$areas.S$seed.$shape
  local stamp
  stamp=$(sha256sum "$repo/bench/gen_tree.cc" | cut -d' ' -f1)
  if [[ ! -f $tree/.generated || $(cat "$tree/.generated") != "$stamp" ]]; then
    say "Generating $areas areas (seed $seed, shape $shape) in $tree"
    rm -rf "$tree" "$tree.tmp"
    "$build/bench/gen_tree" "$areas" "$seed" "$tree.tmp" "$shape"
    echo "$stamp" >"$tree.tmp/.generated"
    mv "$tree.tmp" "$tree"
  fi
  echo "$tree"
}
