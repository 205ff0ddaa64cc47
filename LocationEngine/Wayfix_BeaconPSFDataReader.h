#ifndef WAYFIX_BEACONPSFDATAREADER_H
#define WAYFIX_BEACONPSFDATAREADER_H

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_MapModel.h"

namespace tarvo {

class MemoryStream;

// Reads a beacon map (".psf", or ".psb" when encrypted) into one building.
// The header version also sets three identifier and unit flags of the global
// LocationConfig.
class BeaconPSFDataReader {
public:
    BeaconPSFDataReader() {}
    ~BeaconPSFDataReader() {}

    // 0 when the file was read (buildings then holds exactly that building), 1 otherwise.
    static int Load(std::string path, std::vector<MapBuilding>& buildings, bool crypt);
    // The same over a file image already in memory; the bytes are not kept.
    static int LoadFromMemory(unsigned char* bytes, int size, std::vector<MapBuilding>& buildings, bool crypt);
};

// Each returns 0 on success and 1 on a malformed image (short, wrong magic,
// unusable grid or position). Reads never pass the end of the stream.
int ReadFile(MemoryStream& stream, MapBuilding& building);
int ReadHeaderFile(MemoryStream& stream, MapBuilding& building);
int ReadContentFile(MemoryStream& stream, MapBuilding& building);
int ReadFloorFile(MemoryStream& stream, MapBuilding& building, MapFloor& floor, int floorIndex);
int ReadBeaconRecordFile(MemoryStream& stream, MapBuilding& building, MapBeacon& beacon);

// Reduced readers: ids, raw bounds and floor count; beacons without content.
int ReadMem(MemoryStream& stream, MapBuilding& building);
int ReadHeaderMem(MemoryStream& stream, MapBuilding& building);
int ReadContentMem(MemoryStream& stream, MapBuilding& building);
int ReadFloorMem(MemoryStream& stream, MapBuilding& building, MapFloor& floor, int floorIndex);
int ReadBeaconRecordMem(MemoryStream& stream, MapBuilding& building, MapBeacon& beacon);

// Upper-case hex, high nibble first; bytes are taken as unsigned.
std::string bytes2Hex(char* data, unsigned length);
// Grid cell to millionths of a degree, truncated toward zero. Gives 0 when the
// result is not a finite int32 (grid 0, or bounds from a malformed file).
int getDegree(int grid, int raw, double max, double min);

} // namespace tarvo

#endif
