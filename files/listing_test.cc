#include "files/listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/dos_form.h"

namespace kelpod3 {
namespace {

std::string upper(std::string name) {
  for (char& c : name) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return name;
}

// An index finds what a search name by name finds, for names that share
// their forms in every way (case variants, DOS forms equal to other names'
// upper-case forms, several dots).
TEST(ListingTest, TheIndexFindsWhatTheSearchNameByNameFinds) {
  std::mt19937 random(7);
  const std::string alphabet = "aAbB.1";
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> names;
    const int count = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      std::string name;
      const std::size_t length = 1 + random() % 12;
      while (name.size() < length) name += alphabet[random() % alphabet.size()];
      names.push_back(name);
    }
    const Listing once(true, names);
    Listing indexed(true, names);
    indexed.index();
    std::vector<std::string> components = {"MISSING", "A", "AAAAAAAA.A"};
    for (const std::string& name : names) {
      components.push_back(upper(name));
      components.push_back(dosForm(name));
    }
    for (const std::string& component : components) {
      const std::string* byName = once.find(component);
      const std::string* byIndex = indexed.find(component);
      ASSERT_EQ(byName == nullptr, byIndex == nullptr) << component;
      if (byName) {
        EXPECT_EQ(*byName, *byIndex) << component;
      }
    }
  }
}

std::uint32_t fnv1a(std::uint32_t hash, const std::string& bytes) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

constexpr std::uint32_t kFnvStart = 2166136261u;

// The block of four name bytes numbered `n`.
std::string block(std::uint32_t n) {
  static constexpr std::string_view bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::uint32_t kBytes = bytes.size();
  std::string made;
  for (int i = 0; i < 4; ++i, n /= kBytes) made += bytes[n % kBytes];
  return made;
}

// 2^steps upper-case names of 4 * steps bytes that share one 32-bit FNV-1a
// hash: at each step two blocks that lead from the same hash to the same
// hash, so that every choice of one block a step gives the same hash.
std::vector<std::string> sharingOneHash(int steps) {
  std::vector<std::string> names = {""};
  std::uint32_t hash = kFnvStart;
  for (int step = 0; step < steps; ++step) {
    std::unordered_map<std::uint32_t, std::uint32_t> seen;
    for (std::uint32_t n = 0;; ++n) {
      const auto [at, fresh] = seen.emplace(fnv1a(hash, block(n)), n);
      if (fresh) continue;
      std::vector<std::string> longer;
      for (const std::string& name : names) {
        longer.push_back(name + block(at->second));
        longer.push_back(name + block(n));
      }
      names = std::move(longer);
      hash = at->first;
      break;
    }
  }
  return names;
}

// The comparisons that indexing `names` and finding each of them (and a
// name that is not there) cost.
std::size_t costOfFinding(const std::vector<std::string>& names) {
  Listing listing(true, names);
  listing.index();
  for (const std::string& name : names) {
    const std::string* found = listing.find(name);
    EXPECT_TRUE(found && *found == name) << name;
  }
  EXPECT_EQ(listing.find(names.front() + "X"), nullptr);
  return listing.comparisons();
}

// Names whose forms share one hash cost what names of the same shape cost
// that share none.
TEST(ListingCostTest, NamesThatShareAHashCostWhatOtherNamesCost) {
  constexpr int kSteps = 10;
  const std::vector<std::string> sharing = sharingOneHash(kSteps);
  ASSERT_EQ(sharing.size(), std::size_t{1} << kSteps);
  for (const std::string& name : sharing)
    ASSERT_EQ(fnv1a(kFnvStart, name), fnv1a(kFnvStart, sharing[0]));
  std::vector<std::string> plain;
  for (std::uint32_t n = 0; plain.size() < sharing.size(); ++n) {
    std::string name;
    for (int step = 0; step < kSteps; ++step)
      name += block(n * 7919u + static_cast<std::uint32_t>(step));
    plain.push_back(name);
  }
  const double ratio =
      static_cast<double>(costOfFinding(sharing)) / static_cast<double>(costOfFinding(plain));
  EXPECT_LT(ratio, 1.5) << "names that share a hash cost " << ratio << " times as much";
}

}  // namespace
}  // namespace kelpod3
