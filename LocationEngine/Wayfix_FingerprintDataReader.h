#ifndef WAYFIX_FINGERPRINTDATAREADER_H
#define WAYFIX_FINGERPRINTDATAREADER_H

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_FingerprintDataSet.h"
#include "LocationEngine/Wayfix_MapModel.h"

namespace tarvo {

class MemoryStream;

// Four characters at the start of "btrssData.fpt"; read, not compared.
extern const char BinaryBtrssDataFourCC[5];

// Reads the binary fingerprint file into a data set.
class BTRssDataBinaryParser {
public:
    // *data receives the data set (null when the file could not be read);
    // true when a building was appended to buildings.
    static bool Load(std::string path, BTRssData** data, std::vector<MapBuilding>& buildings);
    // A new data set, or null for a missing, empty, short or inconsistent file.
    static BTRssData* Parse(std::string path);
    // The same over a file image in memory; the bytes are not kept.
    static BTRssData* ParseFromMemory(unsigned char* bytes, int size);
    // 0 when the whole image was read, 1 at the first short read or bad index
    // (the data set then holds what was read so far).
    static int ReadFile(MemoryStream& stream, BTRssData* data);
};

// q / scale of the range [min, max].
double decompressData(unsigned short q, double min, double max, double scale);

} // namespace tarvo

#endif
