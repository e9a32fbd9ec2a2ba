// The index of entities by handle and by id: an open-addressing table whose removals move entries
// back. Checked against a plain map through long runs of mixed changes on few keys, so that runs of
// colliding entries wrap around the table and are cut in every place.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>

#include "host/core/DocumentImpl.h"

using namespace shado::host;

namespace {

TEST(EntityMap, AgreesWithAPlainMapThroughMixedChanges) {
  // Stand-in entity pointers: never dereferenced, only compared.
  std::vector<char> storage(8);
  auto ptr = [&](int i) { return reinterpret_cast<Entity*>(storage.data() + i); };
  for (uint64_t keySpace : {12u, 40u, 3000u}) {
    std::mt19937_64 rnd(keySpace);
    EntityMap map;
    std::unordered_map<uint64_t, Entity*> ref;
    for (int step = 0; step < 40000; ++step) {
      const uint64_t key = rnd() % keySpace;  // key 0 included: never held
      Entity* value = ptr(static_cast<int>(rnd() % 4));
      switch (rnd() % 5) {
        case 0:
          EXPECT_EQ(map.insert(key, value), key != 0 && !ref.count(key));
          if (key) ref.emplace(key, value);
          break;
        case 1:
          map.set(key, value);
          if (key) ref[key] = value;
          break;
        case 2: {
          const bool held = ref.count(key) != 0;
          EXPECT_EQ(map.erase(key), held);
          ref.erase(key);
          break;
        }
        case 3: {
          // Only where the key is held by that entity.
          auto it = ref.find(key);
          const bool goes = it != ref.end() && it->second == value;
          EXPECT_EQ(map.erase(key, value), goes);
          if (goes) ref.erase(it);
          break;
        }
        default:
          if (rnd() % 100 == 0) map.reserve(rnd() % 200);
          break;
      }
      ASSERT_EQ(map.size(), ref.size()) << "step " << step;
      if (step % 97 == 0 || keySpace < 100) {
        for (uint64_t k = 0; k < std::min<uint64_t>(keySpace, 200); ++k) {
          auto it = ref.find(k);
          ASSERT_EQ(map.find(k), it == ref.end() ? nullptr : it->second) << "key " << k << " step " << step;
          ASSERT_EQ(map.contains(k), it != ref.end());
        }
      }
    }
  }
}

}  // namespace
