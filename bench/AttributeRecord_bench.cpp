#include <benchmark/benchmark.h>

#include <string>

#include "Utility/TarvoUtility_TableBase.h"

using tarvo::AttributeRecordMap;

namespace {

// A record of n fields with names and values of a dozen bytes.
void Fill(AttributeRecordMap& map, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "field_" + std::to_string(i);
        map.AddValue(name.c_str(), ("value_" + std::to_string(i * 7)).c_str());
    }
}

// Packing a large record, from 1,000 up to 64,000 fields: the time per field
// must stay flat.
void BM_PackAttributeRecord(benchmark::State& state)
{
    AttributeRecordMap map;
    Fill(map, state.range(0));
    for (auto _ : state) {
        char* packed = nullptr;
        const unsigned int length = AttributeRecordMap::AttrtubeMapParserToString(&packed, map);
        benchmark::DoNotOptimize(packed);
        benchmark::DoNotOptimize(length);
        delete[] packed;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PackAttributeRecord)->RangeMultiplier(4)->Range(1000, 64000)->Complexity(benchmark::oN);

// Reading the packed form of the same record back.
void BM_UnpackAttributeRecord(benchmark::State& state)
{
    AttributeRecordMap map;
    Fill(map, state.range(0));
    char* packed = nullptr;
    const unsigned int length = AttributeRecordMap::AttrtubeMapParserToString(&packed, map);
    for (auto _ : state) {
        AttributeRecordMap back;
        AttributeRecordMap::ParserStringToAttrtubeMap(packed, length, &back);
        benchmark::DoNotOptimize(back.GetFieldCount());
    }
    delete[] packed;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnpackAttributeRecord)->Arg(64000);

} // namespace
