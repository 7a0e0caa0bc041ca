# Sourced by the benchmark scripts: the generated tree of one size, made once
# per size, seed and generator source and kept under $bench_dir. Needs repo,
# bench_dir, build (with bench/gen_tree built), seed and say.

# Prints the tree's directory, generating it first when needed.
tree_for() {
  local areas=$1
  local tree=$bench_dir/N$areas.S$seed
  local stamp
  stamp=$(sha256sum "$repo/bench/gen_tree.cc" | cut -d' ' -f1)
  if [[ ! -f $tree/.generated || $(cat "$tree/.generated") != "$stamp" ]]; then
    say "Generating $areas areas (seed $seed) in $tree"
    rm -rf "$tree" "$tree.tmp"
    "$build/bench/gen_tree" "$areas" "$seed" "$tree.tmp"
    echo "$stamp" >"$tree.tmp/.generated"
    mv "$tree.tmp" "$tree"
  fi
  echo "$tree"
}
