package com.lumaro.navigation.location.services.main.offline;

// The pedometer's step count as the library hands it back.
public class JniStepData {
    public int step_num_;
}
