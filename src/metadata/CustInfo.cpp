#include <vorn/VornStaticMetadata.h>

void NSCam::NSHalSensor::showCustInfo() {}
