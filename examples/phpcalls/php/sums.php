<?php
// The sample's PHP side: sums what it is given, and a piece of work that takes a moment.
function total($numbers) {
    return array_sum($numbers);
}

function average_and_largest($numbers) {
    return array(array_sum($numbers) / count($numbers), max($numbers));
}

function slow_square($n) {
    usleep(100000);
    return $n * $n;
}
