package com.lumaro.location.entity;

// A matched point as the library hands it back.
public class JniWorldPoint {
    public double x;
    public double y;
    public int layerId;
    public double angle;
    public double accuracy;
}
